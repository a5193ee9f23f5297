#include "resources/karolux_resources.h"

namespace resources {

platform::HINSTANCE KaroluxInstance() {
    // Registered once, on whichever thread asks first.
    static const platform::HINSTANCE instance = platform::RegisterModule(KaroluxResources());
    return instance;
}

}  // namespace resources
