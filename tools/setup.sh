# Sourced by the tools: installs what a fresh Debian 12 machine lacks (as root
# through apt-get; otherwise it prints the one line to run) and configures a build.
KQ_PACKAGES="build-essential cmake pkg-config clang libclang-rt-14-dev libsdl2-dev libpixman-1-dev \
zlib1g-dev libpng-dev libjpeg62-turbo-dev libfreetype-dev libfontconfig-dev fonts-liberation2 \
libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth libxtst6 zenity \
libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev"

kq_root() { cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd; }

kq_install_packages() {
  local missing=()
  local p
  for p in $KQ_PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq || return 1
    apt-get install -y -qq --no-install-recommends "${missing[@]}" || return 1
  else
    echo "Missing packages. Run:"
    echo "  sudo apt-get install -y ${missing[*]}"
    return 1
  fi
}

# kq_configure BUILD_DIR [cmake args...]
kq_configure() {
  local dir="$1"; shift
  cmake -S "$(kq_root)" -B "$dir" "$@" >/dev/null || cmake -S "$(kq_root)" -B "$dir" "$@"
}

# KQ_JOBS caps the parallel jobs on a shared machine; the default is every core.
kq_jobs() { echo "${KQ_JOBS:-$(nproc 2>/dev/null || echo 4)}"; }
