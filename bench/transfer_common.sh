# Shared by the transfer benchmarks (sourced): the release data under /tmp,
# kept between runs, and the loopback test server serving it.
# Needs: $build, $data, $files, $bytes, $work. Sets: $server_pid, $port.

bench_make_data() {
  if [ ! -f "$data/directory.txt" ]; then
    rm -rf "$data"; mkdir -p "$data"
    "$build/bench/transfer_bench" --make "$data" --files "$files" --bytes "$bytes"
  fi
}

bench_start_server() {
  "$build/helpers/http_test_server" --root "$data/www" --lifetime 3600 > "$work/server.out" &
  server_pid=$!
  for _ in $(seq 100); do grep -q '^port ' "$work/server.out" 2>/dev/null && break; sleep 0.05; done
  port=$(sed -n 's/^port //p' "$work/server.out")
  [ -n "$port" ] || { echo "server did not start" >&2; exit 1; }
}
