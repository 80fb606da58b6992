#!/usr/bin/env bash
# Makes the sample fare data files from their CSV sources with hy3tool.
#   rebuild.sh HY3TOOL [FOLDER]     (FOLDER: where to write them; this folder when not given)
set -euo pipefail
tool=$1
here=$(cd "$(dirname "$0")" && pwd)
out=${2:-$here}
"$tool" import-triangle "$here/123-fares-triangle.csv" "$out/123.hy3"
"$tool" import "$here/7-stops.csv" "$out/7.hy3"
