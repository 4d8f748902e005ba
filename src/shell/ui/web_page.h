// Opens an address in the desktop's default web browser.
#pragma once

#include <QString>

// True when the desktop accepted the address.
bool openWebPage(const QString& address);
