// PLACEHOLDER: window only, no controls or handlers yet; replaced when this screen is built.
#include "runtime/desktop.h"
#include "shell/registry.h"

namespace vl {

namespace {
class LevelMap : public Screen {
public:
    explicit LevelMap(Desktop& d) : Screen(d, {{"rpmap", 2805, 1995, 6345, 4755, kBlack}, {}}) {}
};
}  // namespace

void addLevelMap(Desktop& desk) { desk.add<LevelMap>(); }

}  // namespace vl
