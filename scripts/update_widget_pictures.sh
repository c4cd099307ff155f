#!/usr/bin/env bash
# Draws every widget scene anew into tests/guib/expected (the pictures the native picture tests
# compare with), after a change of the widgets' looks that is meant. Look at `git diff --stat`
# and at the pictures before committing them.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
[[ -d $KV_BUILD/linux ]] || "$KV_ROOT/scripts/build.sh" linux
cmake --build "$KV_BUILD/linux" --target guib_widget_pictures_tests
cd "$KV_BUILD/linux/tests/guib"
KV_UPDATE_PICTURES=1 ./guib_widget_pictures_tests --gtest_filter='WidgetPictures.*'
