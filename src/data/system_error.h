// Failures the operating system reports (an errno value), told to the user
// in Chinese. The system's own text is English and says little to a
// cashier ("No such file or directory"); it still matters to whoever looks
// into a fault, so every text made here also writes the system's words,
// with what was being done, to the program's log (standard error).
#pragma once

#include <string>
#include <system_error>

namespace syserr {

// What the failed operation was acting on; the words name it.
enum class Object {
  File,    // "文件不存在", "没有权限写入文件"
  Folder,  // "文件夹不存在", "没有权限写入文件夹"
  Device,  // "设备文件不存在", "没有权限写入设备文件"
  Program  // "程序不存在"
};

// The Chinese words for an errno value, such as "设备文件不存在" or
// "没有权限写入设备文件"; an errno without its own words is
// "系统错误（代码 N）".
std::string describe(int err, Object object = Object::File);

// `action` + "：" + describe(err, object), for the user; the same with the
// system's own text goes to the log.
std::string report(const std::string& action, int err, Object object = Object::File);
// The same for a failure the standard library reports as an error code.
std::string report(const std::string& action, const std::error_code& ec,
                   Object object = Object::File);

}  // namespace syserr
