// The image formats the toolkit reads beyond BMP are registered on first use,
// by the functions that need them; a cursor file is read with whatever is
// registered by then.
#pragma once

// PNG, GIF and ICO (`toolbar`).
void registerIconImageHandlers();
// PNG, GIF, ICO, JPEG and TIFF (`bitmap`, tree images).
void registerAllImageHandlers();
