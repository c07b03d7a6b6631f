#!/usr/bin/env bash
# The layer check must fail on the fixture tree and name exactly its bad includes (a lower layer
# naming an upper one, a sibling, a relative path, a page reaching into the window) and none of
# its allowed ones.
set -u
checker=$1
fixture=$(cd "$(dirname "$0")/layers-fixture" && pwd)
out=$(bash "$checker" "$fixture")
status=$?
if [ $status -ne 1 ]; then
    echo "expected the check to fail with 1, it ended with $status"
    exit 1
fi
if ! diff <(sort <<<"$out") <(sort "$fixture/expected.txt"); then
    echo "the check reported other lines than expected (< reported, > expected)"
    exit 1
fi
echo "the check caught every planted include"
