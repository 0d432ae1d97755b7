// PLACEHOLDER: window only, no controls or handlers yet; replaced when this screen is built.
#include "runtime/desktop.h"
#include "shell/registry.h"

namespace vl {

namespace {
class Logo : public Screen {
public:
    explicit Logo(Desktop& d) : Screen(d, {{"oxbes", 3570, 3495, 5940, 1755, kBlack}, {}}) {}
};
}  // namespace

void addLogo(Desktop& desk) { desk.add<Logo>(); }

}  // namespace vl
