#!/bin/sh
# The interoperability test (label interop): the analyser's tables read back
# by pandas and R, its figures against scipy, sklearn and numpy. Debian's
# python3 with python3-numpy, -pandas, -scipy and -sklearn, and r-base-core;
# exit status 77 (skipped) when they are missing.
if [ ! -x /usr/bin/python3 ]; then
    echo "SKIPPED: /usr/bin/python3 is missing (apt-get install python3)"
    exit 77
fi
exec /usr/bin/python3 "$(dirname "$0")/interop_test.py" "$@"
