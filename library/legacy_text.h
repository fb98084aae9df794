#pragma once

// Makes TagLib read 8-bit tag texts with decodeEightBitText. Once per process; safe to call again.
void installLegacyTagTextHandlers();
