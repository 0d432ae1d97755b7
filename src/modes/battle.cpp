// PLACEHOLDER: window only, no controls or handlers yet; replaced when this screen is built.
#include "runtime/desktop.h"
#include "shell/registry.h"

namespace vl {

namespace {
class Battle : public Screen {
public:
    explicit Battle(Desktop& d) : Screen(d, {{"rpgtyp", 2550, 1995, 6600, 4695, kFace}, {}}) {}
};
}  // namespace

void addBattle(Desktop& desk) { desk.add<Battle>(); }

}  // namespace vl
