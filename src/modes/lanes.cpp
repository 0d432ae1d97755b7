// PLACEHOLDER: window only, no controls or handlers yet; replaced when this screen is built.
#include "runtime/desktop.h"
#include "shell/registry.h"

namespace vl {

namespace {
class Lanes : public Screen {
public:
    explicit Lanes(Desktop& d) : Screen(d, {{"vlns", 2550, 2250, 6915, 5115, kFace}, {}}) {}
};
}  // namespace

void addLanes(Desktop& desk) { desk.add<Lanes>(); }

}  // namespace vl
