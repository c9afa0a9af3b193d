#pragma once

// The form's own pictures, drawn by make_form_pictures.sh at build time and compiled into the program.

#include "platform/bytes.h"

const Bytes& windowBackgroundJpeg();  // 1440 x 854 JPEG: black with the close mark near the top right corner
const Bytes& pageBackgroundPicture(); // 1024 x 640 PNG: dark grey, behind every tab page
const Bytes& placeholderPicture();    // 180 x 100 PNG: image symbol and "暂无图片", in every tile until its poster arrives
const Bytes& programIcon();           // icon file with the "Z" mark in 8 sizes, 16 to 256
const Bytes& programIconPng();        // the same mark as a 256 x 256 PNG
