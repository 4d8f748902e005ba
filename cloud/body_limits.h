// How much body each route takes. httplib reads any body it is sent into
// memory unless told otherwise, so every listener gets these caps before its
// routes: a body over its route's cap is refused with 413 as soon as its
// header says so (before a byte of it is read), and a body without a stated
// length (chunked, or read until the connection closes) with 411.
#pragma once

#include <cstddef>
#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

// The largest body a request to this path may bring.
std::size_t bodyLimitFor(const std::string& path);

// Refuses the request when its body would break its route's cap: answers
// 413 or 411 (and asks the caller to close the connection) and returns
// true. A request without a body passes.
bool refuseOversizeBody(const httplib::Request& req, httplib::Response& res);

// Sets the caps on a server: the check above before routing and on
// "Expect: 100-continue", and the largest cap as httplib's own limit. Call
// before anything else sets the server's pre-routing handler; one that does
// (takeRawUploads) must call refuseOversizeBody itself.
void limitBodies(httplib::Server& server);

// How a listener keeps its connections: a program sends its commands in runs
// (a day's orders is hundreds of relay writes) over one kept connection, so
// a connection takes many requests; one idle for three seconds is let go, so
// idle connections do not hold the workers (programs use an idle connection
// again only within two seconds). Replies go out without waiting to fill a
// packet: a reply's header and body are separate writes, and on a kept
// connection the body would otherwise wait for the program's delayed
// acknowledgement.
void keepConnections(httplib::Server& server);
