#pragma once

// Encoders for building image bytes in code: test inputs and the program's own pictures.

#include "platform/bytes.h"
#include "platform/picture/picture.h"

// PNG through libpng's simplified writer; empty bytes when the frame is malformed.
Bytes encodePng(const PictureFrame& frame);

// Baseline JPEG of the frame's colour (alpha dropped); quality 1..100.
Bytes encodeJpeg(const PictureFrame& frame, int quality = 90);
