#!/usr/bin/env bash
# Starts or stops a throwaway PostgreSQL cluster for the tests: initdb in a folder of its own, no
# TCP port (it listens only on a Unix socket in that folder), the superuser "clinora" trusted on
# that socket. Run as root, the server runs as the "postgres" system user, as PostgreSQL demands.
#   pg-cluster.sh start FOLDER    (prints nothing; FOLDER is created)
#   pg-cluster.sh stop FOLDER     (stops the server and removes FOLDER)
#   pg-cluster.sh halt FOLDER     (stops the server at once, as a crash would, keeping FOLDER)
#   pg-cluster.sh resume FOLDER   (starts a halted or killed server of FOLDER again)
# CLINORA_PG_OPTIONS, when set, adds server options to start and resume (a TCP port on 127.0.0.1
# and TLS for the suite that tests them).
set -euo pipefail

action=$1
folder=$2
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)

as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

run_server() {
    # Speed over durability: the cluster lives as long as one test run. Commits still reach the
    # kernel before they return, so that a server stopped at once or killed keeps them.
    as_owner "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w start \
        -o "-c listen_addresses='' -c unix_socket_directories='$folder' -c fsync=off \
            -c full_page_writes=off -c max_connections=200 ${CLINORA_PG_OPTIONS:-}" \
        >/dev/null || { cat "$folder/server.log"; exit 1; }
}

start() {
    rm -rf "$folder"
    mkdir -p "$folder"
    [ "$(id -u)" -ne 0 ] || chown postgres: "$folder"
    chmod 700 "$folder"
    as_owner "$bin/initdb" -D "$folder/data" -U clinora --auth=trust -E UTF8 \
        --locale=C.UTF-8 >"$folder/initdb.log" 2>&1 || { cat "$folder/initdb.log"; exit 1; }
    run_server
    # Every test database is made from template1: it gets the few functions of the file's SQL
    # dialect that the tests' own checks use, so that one test text runs on both engines.
    "$bin/psql" -q -X -v ON_ERROR_STOP=1 -h "$folder" -U clinora -d template1 >/dev/null <<'SQL'
CREATE DOMAIN datetime AS text;
CREATE FUNCTION typeof(anyelement) RETURNS text LANGUAGE sql IMMUTABLE
    AS $$ SELECT CASE WHEN $1 IS NULL THEN 'null'
                      WHEN pg_typeof($1) IN ('integer'::regtype, 'bigint'::regtype) THEN 'integer'
                      WHEN pg_typeof($1) IN ('real'::regtype, 'double precision'::regtype) THEN 'real'
                      WHEN pg_typeof($1) = 'bytea'::regtype THEN 'blob'
                      ELSE 'text' END $$;
CREATE FUNCTION ifnull(anyelement, anyelement) RETURNS anyelement LANGUAGE sql IMMUTABLE
    AS $$ SELECT coalesce($1, $2) $$;
CREATE FUNCTION group_concat_step(text, text) RETURNS text LANGUAGE sql IMMUTABLE
    AS $$ SELECT CASE WHEN $1 IS NULL THEN $2 WHEN $2 IS NULL THEN $1 ELSE $1 || ',' || $2 END $$;
CREATE AGGREGATE group_concat(text) (SFUNC = group_concat_step, STYPE = text);
CREATE FUNCTION group_concat_step(text, bigint) RETURNS text LANGUAGE sql IMMUTABLE
    AS $$ SELECT group_concat_step($1, $2::text) $$;
CREATE AGGREGATE group_concat(bigint) (SFUNC = group_concat_step, STYPE = text);
SQL
}

stop() {
    if [ -d "$folder/data" ]; then
        as_owner "$bin/pg_ctl" -D "$folder/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$folder"
}

halt() {
    as_owner "$bin/pg_ctl" -D "$folder/data" -m immediate -w stop >/dev/null
}

case "$action" in
start) start ;;
stop) stop ;;
halt) halt ;;
resume) run_server ;;
*) echo "usage: $0 start|stop|halt|resume FOLDER" >&2; exit 2 ;;
esac
