find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(KQ_SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(KQ_PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
pkg_check_modules(KQ_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(KQ_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(KQ_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(KQ_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libswresample libavutil)
find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)
find_package(GTest REQUIRED)

add_library(kq_deps INTERFACE)
target_link_libraries(kq_deps INTERFACE
  PkgConfig::KQ_SDL2 PkgConfig::KQ_PIXMAN PkgConfig::KQ_PNG
  PkgConfig::KQ_FREETYPE PkgConfig::KQ_FONTCONFIG PkgConfig::KQ_FFMPEG ZLIB::ZLIB JPEG::JPEG)
