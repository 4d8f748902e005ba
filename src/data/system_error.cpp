/*
 * Turns an errno value into Chinese words for the user. describe picks the words by errno and by
 * the kind of object that failed; noun supplies that object's word. Both report overloads first
 * write the system's own English text to standard error, then return action, a full-width colon
 * and describe's words. The error_code overload passes codes of the generic or system category
 * through as errno values.
 */
#include "data/system_error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace syserr {

namespace {

// The final return covers a value outside the four enumerators, for example an integer cast to
// Object, which no case matches.
const char* noun(Object object) {
  switch (object) {
    case Object::File:
      return "文件";
    case Object::Folder:
      return "文件夹";
    case Object::Device:
      return "设备文件";
    case Object::Program:
      return "程序";
  }
  return "文件";
}

}  // namespace

std::string describe(int err, Object object) {
  const std::string what = noun(object);
  switch (err) {
    case ENOENT:
      // A missing program gets its own wording with a hint, while every other object reads as its
      // noun plus "不存在", for example "文件夹不存在".
      return object == Object::Program ? "程序不存在（没有安装？）" : what + "不存在";
    case ENOTDIR:
      return "路径中有一段不是文件夹";
    case EACCES:
    case EPERM:
      return object == Object::Program ? "没有权限运行程序" : "没有权限写入" + what;
    case EROFS:
      return "磁盘是只读的，不能写入";
    case ENOSPC:
    case EDQUOT:
      return "磁盘空间不足";
    case EBUSY:
      return "设备正忙（可能被别的程序占用）";
    case ENXIO:
    case ENODEV:
      return "设备没有连接或没有开机";
    case EIO:
      return "设备读写出错";
    case EISDIR:
      return "这是一个文件夹，不是" + what;
    case EEXIST:
      return what + "已经存在";
    case EMFILE:
    case ENFILE:
      return "打开的文件太多";
    case ENAMETOOLONG:
      return "文件名太长";
    case ELOOP:
      return "路径中的链接太多";
    case ETIMEDOUT:
      return "等待超时";
    case EPIPE:
      return "连接已经断开";
    case EAGAIN:
      return "设备暂时不能接收数据";
    case ENOMEM:
      return "内存不足";
    case EXDEV:
      return "不能跨磁盘改名";
    default:
      return "系统错误（代码 " + std::to_string(err) + "）";
  }
}

std::string report(const std::string& action, int err, Object object) {
  std::fprintf(stderr, "milkstation: %s: %s (errno %d)\n", action.c_str(), std::strerror(err), err);
  return action + "：" + describe(err, object);
}

std::string report(const std::string& action, const std::error_code& ec, Object object) {
  // The standard library's file errors carry the errno value.
  if (ec.category() == std::generic_category() || ec.category() == std::system_category())
    return report(action, ec.value(), object);
  // A code of any other category is logged with its own message, but its raw value is still looked
  // up in describe as if it were an errno value.
  std::fprintf(stderr, "milkstation: %s: %s\n", action.c_str(), ec.message().c_str());
  return action + "：" + describe(ec.value(), object);
}

}  // namespace syserr
