#!/usr/bin/env bash
# Installs every Debian package the suite needs; does nothing when all are
# already there. Package lists: scripts/packages*.txt (one name a line).
set -euo pipefail
cd "$(dirname "$0")"

mapfile -t wanted < <(cat packages*.txt | sed -e 's/#.*//' -e 's/[[:space:]]//g' | grep -v '^$' | sort -u)

# Packages of a foreign architecture (name:i386) need that architecture enabled.
for pkg in "${wanted[@]}"; do
  case $pkg in
    *:i386)
      if ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
      fi ;;
  esac
done

# A name without an architecture means the machine's own one (or "all"); with
# several architectures installed dpkg-query lists one line for each.
native=$(dpkg --print-architecture)
installed() {
  local name=${1%%:*} arch=${1#*:}
  [ "$arch" = "$1" ] && arch=$native
  dpkg-query -W -f='${Architecture} ${Status}\n' "$name" 2>/dev/null |
    grep -qE "^($arch|all) install ok installed$"
}
missing=()
for pkg in "${wanted[@]}"; do
  installed "$pkg" || missing+=("$pkg")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#wanted[@]} packages present"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages (run as root to install): ${missing[*]}" >&2
  exit 1
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
