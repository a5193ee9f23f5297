// The program's resources, embedded in the binary: the name table, the seven bitmaps, the icon
// and its group, and the About dialog's template.
#pragma once

#include <span>

#include "platform/resources.h"

namespace resources {

std::span<const platform::Resource> KaroluxResources();
// The module of those resources, registered on first use: the application's instance.
platform::HINSTANCE KaroluxInstance();

}  // namespace resources
