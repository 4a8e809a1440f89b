// Export mark of the KorRender library. The library is built with hidden
// visibility: only declarations marked KOR_RENDER_API are part of its public
// interface and seen by other libraries.
#pragma once

#define KOR_RENDER_API __attribute__((visibility("default")))
