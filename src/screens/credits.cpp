// PLACEHOLDER: window only, no controls or handlers yet; replaced when this screen is built.
#include "runtime/desktop.h"
#include "shell/registry.h"

namespace vl {

namespace {
class Credits : public Screen {
public:
    explicit Credits(Desktop& d) : Screen(d, {{"ending", 1020, 255, 10290, 900, kBlack}, {}}) {}
};
}  // namespace

void addCredits(Desktop& desk) { desk.add<Credits>(); }

}  // namespace vl
