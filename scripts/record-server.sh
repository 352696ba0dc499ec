#!/usr/bin/env bash
# A throwaway PostgreSQL server for trying the server engine and for its tests: a cluster of its
# own in a folder, reached through a unix socket in that folder, with no password (trust for
# local connections; nothing listens on the network unless ADDRESS is given).
#
#   scripts/record-server.sh start DIR   # prints the connection string on standard output
#   scripts/record-server.sh start DIR ADDRESS   # listens on ADDRESS too (an IPv4 address of
#                                        # this machine), trusting clients of its /24
#   scripts/record-server.sh stop DIR    # stops the server and removes DIR
#
# PostgreSQL refuses to run as root; run as root (as CI does), the cluster belongs to the
# system's "postgres" user instead, and DIR is handed over to it.
set -euo pipefail

usage() { echo "usage: $0 start DIR [ADDRESS] | stop DIR" >&2; exit 2; }
[ $# -eq 2 ] || [ $# -eq 3 ] || usage
action=$1
dir=$2
address=${3:-}

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
  echo "record-server: PostgreSQL's server programs are not installed (Debian package postgresql)" >&2
  exit 1
fi

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

port=5439
case $action in
  start)
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    [ "$(id -u)" -eq 0 ] && chown postgres: "$dir" && chmod 700 "$dir"
    user=$( [ "$(id -u)" -eq 0 ] && echo postgres || id -un )
    as_owner "$bin/initdb" -D "$dir/data" -U "$user" --auth=trust -E UTF8 --locale=C >"$dir/initdb.log" 2>&1 ||
      { cat "$dir/initdb.log" >&2; exit 1; }
    if [ -n "$address" ]; then
      echo "host all all ${address%.*}.0/24 trust" >>"$dir/data/pg_hba.conf"
    fi
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
      -o "-c listen_addresses='$address' -k '$dir' -p $port -c fsync=off -c max_connections=100" start >/dev/null ||
      { cat "$dir/server.log" >&2; exit 1; }
    as_owner "$bin/createdb" -h "$dir" -p $port -U "$user" texlista
    # The socket's folder must be reachable by the tests, which may run as another user than the
    # server; the data folder stays the server's own.
    chmod 755 "$dir"
    echo "host=$dir port=$port dbname=texlista user=$user"
    ;;
  stop)
    if [ -d "$dir/data" ]; then
      as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
    ;;
  *) usage ;;
esac
