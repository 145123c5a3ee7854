#pragma once
// The program's own pictures, embedded at build time from resources/.

struct EmbeddedResource {
  const unsigned char* data;  // null when no resource has that name
  unsigned long size;
};

// Finds an embedded file by its name in resources/ (for example "button_frame.png").
EmbeddedResource FindResource(const char* name);
