#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Safe to run again: packages already present are skipped, apt-get update runs at most once.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config ccache git
  lld # links the test programs in about half the default linker's time
  qtbase5-dev qtmultimedia5-dev libqt5x11extras5-dev libqt5opengl5-dev
  libcurl4-openssl-dev libtinyxml-dev libogg-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev libavfilter-dev
  libyuv-dev
  libxcb1-dev libxcb-shm0-dev libxcb-xfixes0-dev libxcb-composite0-dev libxcb-render0-dev libxcb-randr0-dev
  libxcb-shape0-dev libxcb-keysyms1-dev libxcb-ewmh-dev libxcb-icccm4-dev libxcb-image0-dev
  libx11-dev libx11-xcb-dev
  # screen changes (XDamage), so a recording skips the pictures of an unchanged screen
  libxcb-damage0-dev
  libpulse-dev libv4l-dev
  # run
  fonts-wine libqt5multimedia5-plugins gstreamer1.0-plugins-good iso-codes
  # tests and the headless run
  xvfb xauth openbox xcompmgr dbus dbus-x11 pulseaudio pulseaudio-utils
  ffmpeg sox flac vorbis-tools python3-mutagen python3-gi gir1.2-glib-2.0 libxml2-utils
  # a second reader of a recovered recording's length (gst-discoverer-1.0), with the demuxers
  # and parsers of every container the format pages offer
  gstreamer1.0-plugins-base-apps gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly gstreamer1.0-libav
  # a third reader of a recording's length, the one many users check a file's details with
  mediainfo
  # Matroska's own reader of a file's elements (mkvinfo), for the segment of a file cut short
  mkvtoolnix
  systemd # systemd-analyze checks the timer units of scheduled recordings
  xdotool x11-utils x11-xserver-utils procps psmisc desktop-file-utils
  clang-format
  # the watermark editor's picture chooser offers TIFF
  qt5-image-formats-plugins
  # a system tray for the main window's tray icon in tests (the X11 tray protocol)
  trayer
  # screenshots of the whole desktop when the program is tried by hand (import -window root)
  imagemagick
  # the screenshot tests read the clipboard's picture
  xclip
  # a mirrored folder that throttles or stalls as a slow or vanished share does (tests/common/stallfs.c)
  libfuse3-dev fuse3
  # a share that numbers its files afresh at each mount, served by the local sftp-server (tests/common/SftpShare.h)
  sshfs openssh-sftp-server
  # the recording bench loads every processor while it measures the pacing of the pictures
  stress
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "setup: installing ${#missing[@]} packages"
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
