#!/usr/bin/env bash
# Checks of what the installation and the Debian package put on a user's machine.
# Usage: check.sh CHECK ARGS...  (see the cases at the end; ctest passes the arguments)
# Exit status: 0 passed, 1 failed, 77 skipped because a tool is missing.
set -euo pipefail

SKIP=77

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# Skips the check when a tool is missing, naming the Debian package that has it.
need() {
  local tool=$1 package=$2
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (Debian package $package; scripts/setup installs it)"
    exit "$SKIP"
  fi
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/trovix-packaging.XXXXXX")
cleanup_pids=()
cleanup() {
  local pid
  for pid in "${cleanup_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap cleanup EXIT

# The value of KEY in the [Desktop Entry] group of a desktop file.
desktop_value() {
  awk -v key="$2" '/^\[/ { group = $0 } group == "[Desktop Entry]" && index($0, key "=") == 1 {
    print substr($0, length(key) + 2); exit }' "$1"
}

# The option names trovix-cli --help lists: the lines that begin with two spaces and --.
help_options() {
  "$1" --help | sed -n 's/^  \(--[^ ,]*\).*/\1/p'
}

# A manual page rendered as plain text, wide enough that no option is broken across lines.
render_page() {
  LC_ALL=C.UTF-8 MANWIDTH=200 MAN_KEEP_FORMATTING= man -l "$1" 2>"$scratch/man.err" | col -b -x
  if [ -s "$scratch/man.err" ]; then
    cat "$scratch/man.err" >&2
    fail "man reported problems in $1"
  fi
}

# True when TEXT holds WORD standing on its own (not as part of a longer option or word).
has_word() {
  grep -qE -- "(^|[^[:alnum:]_-])$(sed 's/[].[*^$]/\\&/g' <<<"$2")($|[^[:alnum:]_-])" <<<"$1"
}

check_desktop_entry() {
  local entry=$1 app_id=$2
  need desktop-file-validate desktop-file-utils
  desktop-file-validate "$entry" || fail "desktop-file-validate found problems in $entry"
  [ "$(basename "$entry")" = "$app_id.desktop" ] || fail "the desktop entry is not named $app_id.desktop"
  [ "$(desktop_value "$entry" Icon)" = "$app_id" ] || fail "Icon is not $app_id"
  [ "$(desktop_value "$entry" GenericName)" = "Find and Replace in Files" ] || fail "GenericName"
  [ "$(desktop_value "$entry" Categories)" = "Utility;TextTools;" ] || fail "Categories"
  [ -n "$(desktop_value "$entry" StartupWMClass)" ] || fail "no StartupWMClass"
  echo "desktop entry $entry is valid"
}

check_metainfo() {
  local metainfo=$1 app_id=$2 version=$3
  need appstreamcli appstream
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli found problems in $metainfo"
  grep -q "<id>$app_id</id>" "$metainfo" || fail "the component id is not $app_id"
  grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "the launchable is not $app_id.desktop"
  grep -q "<release version=\"$version\"" "$metainfo" || fail "no release $version"
  local binary
  for binary in trovix trovix-cli; do
    grep -q "<binary>$binary</binary>" "$metainfo" || fail "$binary is not among the provided binaries"
  done
}

# Every option trovix-cli --help prints must be in its manual page and its bash completion.
check_manual_pages() {
  local cli=$1 completion=$2 cli_page=$3 window_page=$4
  need man man-db
  need col bsdextrautils
  local options text option missing=()
  options=$(help_options "$cli")
  [ -n "$options" ] || fail "no options found in the output of trovix-cli --help"
  text=$(render_page "$cli_page")
  for option in $options; do
    has_word "$text" "$option" || missing+=("$option")
  done
  ((${#missing[@]} == 0)) || fail "trovix-cli --help lists options that $cli_page lacks: ${missing[*]}"
  grep -q '^NAME' <<<"$text" || fail "$cli_page has no NAME section"

  text=$(render_page "$window_page")
  grep -q '^NAME' <<<"$text" || fail "$window_page has no NAME section"
  has_word "$text" trovix-cli || fail "$window_page does not refer to trovix-cli"

  local offered
  offered=$(bash -c 'source "$1"; COMP_WORDS=(trovix-cli -); COMP_CWORD=1; _trovix_cli; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$completion")
  for option in $options; do
    grep -qxF -- "$option" <<<"$offered" || missing+=("$option")
  done
  ((${#missing[@]} == 0)) || fail "the bash completion does not offer: ${missing[*]}"
  echo "in the manual page and the completion: $(tr "\n" " " <<<"$options")"
}

# Makes the Debian package from this build tree (the fixture of the checks below).
build_package() {
  local build=$1 out=$2
  need cpack cmake
  need dpkg-shlibdeps dpkg-dev
  rm -rf "$out"
  mkdir -p "$out"
  if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
    cat "$out/cpack.log" >&2
    fail "cpack could not make the package"
  fi
  rm -rf "$out/_CPack_Packages"
  local debs=("$out"/trovix_*.deb)
  [ -f "${debs[0]}" ] && ((${#debs[@]} == 1)) || fail "cpack made no single trovix_*.deb in $out"
  echo "${debs[0]}"
}

the_package() {
  local debs=("$1"/trovix_*.deb)
  [ -f "${debs[0]}" ] || fail "no package in $1 (packaging.build_package makes it)"
  echo "${debs[0]}"
}

check_package_contents() {
  local deb version
  deb=$(the_package "$1")
  version=$2
  local app_id=$3
  need dpkg-deb dpkg
  [ "$(dpkg-deb -f "$deb" Package)" = trovix ] || fail "Package is not trovix"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version is not $version"
  [ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture"
  [ "$(dpkg-deb -f "$deb" Section)" = utils ] || fail "Section is not utils"
  [ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no Maintainer"
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  for library in libc6 libstdc++6 libqt6widgets6 libicu; do
    [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
  done
  [ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 3 ] || fail "the Description has no long text"
  local listing path
  listing=$(dpkg-deb -c "$deb" | awk '{print $NF}')
  for path in ./usr/bin/trovix ./usr/bin/trovix-cli \
    "./usr/share/applications/$app_id.desktop" "./usr/share/metainfo/$app_id.metainfo.xml" \
    "./usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
    "./usr/share/icons/hicolor/16x16/apps/$app_id.png" "./usr/share/icons/hicolor/48x48/apps/$app_id.png" \
    "./usr/share/icons/hicolor/256x256/apps/$app_id.png" \
    ./usr/share/man/man1/trovix.1.gz ./usr/share/man/man1/trovix-cli.1.gz \
    ./usr/share/bash-completion/completions/trovix-cli \
    ./usr/share/doc/trovix/copyright ./usr/share/doc/trovix/changelog.gz; do
    grep -qxF -- "$path" <<<"$listing" || fail "the package lacks $path"
  done
  dpkg-deb -f "$deb"
}

check_lintian() {
  local deb
  deb=$(the_package "$1")
  need lintian lintian
  # Warnings are reported but pass; an error fails.
  lintian --fail-on error --info "$deb" || fail "lintian reports errors for $deb"
  echo "lintian: no errors"
}

check_apt_resolves() {
  local deb
  deb=$(the_package "$1")
  need apt-get apt
  local log=$scratch/apt.log
  apt-get install --simulate --no-install-recommends "$deb" >"$log" 2>&1 || {
    cat "$log" >&2
    fail "apt-get cannot resolve the dependencies of $deb"
  }
  grep -q '^Inst trovix ' "$log" || {
    cat "$log" >&2
    fail "apt-get would not install trovix"
  }
  grep -E '^(Inst|Conf) ' "$log" | sed -n '1,20p'
}

# The programs unpacked from the package start: trovix-cli tells its version, and the
# window program shows its main window on a virtual screen, with the WM_CLASS the desktop
# entry expects and the program's icon.
check_unpacked_programs() {
  local deb version app_id
  deb=$(the_package "$1")
  version=$2
  app_id=$3
  need dpkg-deb dpkg
  local root=$scratch/root
  dpkg-deb -x "$deb" "$root"

  local said
  said=$(timeout 20 "$root/usr/bin/trovix-cli" --version) || fail "trovix-cli --version failed"
  [ "$said" = "trovix-cli $version" ] || fail "trovix-cli --version says '$said'"
  echo "$said"

  need Xvfb xvfb
  need xdotool xdotool
  need xprop x11-utils
  # Xvfb picks a free display and writes its number once it accepts connections.
  local display_file=$scratch/display
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$display_file" 2>"$scratch/xvfb.log" &
  cleanup_pids+=($!)
  local tries=0
  until [ -s "$display_file" ]; do
    ((++tries <= 100)) || fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
    sleep 0.1
  done
  export DISPLAY=":$(head -n 1 "$display_file")"

  # Started from the unpacked tree with a private temporary folder and home.
  mkdir -p "$scratch/home" "$scratch/tmp"
  HOME=$scratch/home TMPDIR=$scratch/tmp QT_QPA_PLATFORM=xcb \
    "$root/usr/bin/trovix" >"$scratch/trovix.log" 2>&1 &
  local program=$!
  cleanup_pids=("$program" "${cleanup_pids[@]}")
  local window
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Trovix v' 2>/dev/null | head -n 1) || true
  if [ -z "$window" ]; then
    cat "$scratch/trovix.log" >&2
    kill -0 "$program" 2>/dev/null || fail "trovix ended without showing its main window"
    fail "the main window of trovix did not appear within 30 seconds"
  fi
  echo "main window: $(xdotool getwindowname "$window")"

  local wm_class expected
  wm_class=$(xprop -id "$window" WM_CLASS | sed -n 's/.*= "\(.*\)", "\(.*\)"$/\2/p')
  expected=$(desktop_value "$root/usr/share/applications/$app_id.desktop" StartupWMClass)
  [ "$wm_class" = "$expected" ] || fail "the window's WM_CLASS class is '$wm_class', the desktop entry says '$expected'"
  echo "WM_CLASS class: $wm_class"
  local icons
  icons=$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)')
  grep -qF 'Icon (16 x 16)' <<<"$icons" || fail "the main window has no 16 px icon"
  grep -qF 'Icon (48 x 48)' <<<"$icons" || fail "the main window has no 48 px icon"
  echo "the main window carries the program's icon"
}

check=$1
shift
case $check in
  desktop_entry) check_desktop_entry "$@" ;;
  metainfo) check_metainfo "$@" ;;
  manual_pages) check_manual_pages "$@" ;;
  build_package) build_package "$@" ;;
  package_contents) check_package_contents "$@" ;;
  lintian) check_lintian "$@" ;;
  apt_resolves) check_apt_resolves "$@" ;;
  unpacked_programs) check_unpacked_programs "$@" ;;
  *) fail "unknown check $check" ;;
esac
