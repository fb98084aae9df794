#pragma once

#include <QString>

// The text of "О программе": name, version and build, the vendor's contacts, the vendor and the years.
QString aboutText();
