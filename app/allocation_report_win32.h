// The one route from exhausted memory to the fatal report: the allocation service's failures and
// operator new's (standard containers, make_unique), on the user-interface thread and on the GIF
// player's, all end in "分配 N 字节内存失败!" and exit status -1.
#pragma once

namespace korvane {

void install_allocation_failure_report();

}  // namespace korvane
