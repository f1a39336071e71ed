#!/usr/bin/env bash
# Writes the parts of docs/scene.schema.json and docs/scenes.md that the
# settings table (core/settings_table.h) describes; the test
# docs_settings_reference_current fails until they are rewritten.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build --preset dev --target tintaro-settings-docs >/dev/null
build/dev/host/docs/tintaro-settings-docs docs docs
