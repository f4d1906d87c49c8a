#include "brush/dab.h"
#include "brush_fixture.h"

namespace cvx::test {
namespace {}
} // namespace cvx::test
