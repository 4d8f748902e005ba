// Receipts on ESC/POS receipt printers, written as raw bytes.
//
// The bytes of a receipt:
//   ESC @                 initialise (1B 40)
//   ESC p 0 25 250        kick the cash drawer, when asked (1B 70 00 19 FA)
//   FS &                  Chinese character mode (1C 26): the text is GBK
//   each line             its GBK bytes, trailing blanks dropped, then LF;
//                         a line wider than the printer is broken between
//                         characters so the printer never splits one
//   FS .                  leave Chinese mode (1C 2E)
//   ESC d 4               feed four lines, past the cutter (1B 64 04)
//   GS V 1                partial cut (1D 56 01)
// LF alone ends a line: with CR LF some printers feed twice.
//
// The bytes go to a device file (/dev/usb/lp0, a serial port, or any file
// that exists) or to a CUPS queue set up as a raw queue (lp -d QUEUE -o raw).
#pragma once

#include <string>

namespace escpos {

struct Options {
  int columns = 32;         // characters per line of the printer (58 mm: 32, 80 mm: 48)
  bool openDrawer = false;  // kick the cash drawer before printing
};

// The printer's bytes for a receipt text (UTF-8 lines ended by CR LF or LF).
std::string encode(const std::string& receiptText, const Options& options);

enum class Port { Device, Cups };

struct Target {
  Port port = Port::Device;
  std::string device;  // Port::Device: the path; it must exist (a printer is never created)
  std::string queue;   // Port::Cups: the queue name
};

// True when a CUPS queue name is one lp accepts: letters, digits, "_", "-"
// and "." (no blanks, no "/" or "#"), at most 127 characters.
bool isQueueName(const std::string& name);

// Sends the bytes; false with the reason in *error. A device that takes no
// bytes for 5 seconds (printer off, out of paper) fails rather than hang the
// counter. `lpProgram` is the CUPS client command (tests give their own).
bool send(const std::string& bytes, const Target& target, std::string* error,
          const std::string& lpProgram = "lp");

}  // namespace escpos
