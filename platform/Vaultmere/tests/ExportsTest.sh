#!/bin/sh
# The plug-in exports exactly its two calls: ExportsTest.sh PLUGIN
exports=$(nm -D --defined-only "$1" | awk '{ print $NF }' | sort | tr '\n' ' ')
if [ "$exports" != "GetSecureString SetSecureString " ]; then
    echo "unexpected exports of $1: $exports" >&2
    exit 1
fi
