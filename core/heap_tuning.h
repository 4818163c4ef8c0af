#pragma once

namespace clinora {

/// Lets the C library keep freed heap memory for reuse instead of handing it back to the system
/// after every large free: painting a report page by page frees and takes the same buffers again
/// for each page. Called once at program start.
void keepFreedHeapForReuse();

/// Hands the freed heap memory back to the system at once: after something large is freed that
/// will not be needed again soon (a listing report's rows when its preview closes).
void handBackFreedHeap();

} // namespace clinora
