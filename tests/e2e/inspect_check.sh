#!/usr/bin/env bash
# zorvane-inspect check against the demo catalogue service: the demo passes; a site whose list
# pages (or detail pages) fail is caught, naming the scraper; the site options point the check at
# a site elsewhere than the built-in addresses, --base alone moving every endpoint; each failure
# names its reason; a budget ends a run whose pages trickle, the rest reported as not run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/e2e.sh" check none "$@"
inspect=$build/tools/inspect/zorvane-inspect

# Runs the check; its report goes to $work/NAME.json and its exit code to $code.
run_check() { # NAME [SITE OPTIONS...]
  local name=$1
  shift
  set +e
  "$inspect" "$@" check >"$work/$name.json"
  code=$?
  set -e
}
site_options() { # PORT
  echo --base "http://127.0.0.1:$1" --search "http://127.0.0.1:$1/index.php?kw=" --suggest "http://127.0.0.1:$1/su?wd="
}
# Reads the report with Python; the expression gets the report as `r`.
report() { python3 -c "import json, sys; r = json.load(open('$work/$1.json')); print($2)"; }

start_service
run_check demo
((code == 0)) || fail "the demo failed the check (exit $code): $(report demo "r['failed']")"
[[ $(report demo "r['ok'] and r['failed'] == []") == True ]] || fail "the demo's report is not ok"
for category in dianying dianshi dongman zongyi; do
  for scraper in list search; do
    [[ $(report demo "r['categories']['$category']['$scraper']['count'] > 0 and r['categories']['$category']['$scraper']['complete']") == True ]] ||
      fail "demo: $category $scraper found nothing or incomplete records"
  done
  [[ $(report demo "r['categories']['$category']['detail']['complete']") == True ]] || fail "demo: $category detail incomplete"
  [[ $(report demo "r['categories']['$category']['suggestions']['count'] > 0") == True ]] || fail "demo: $category suggestions empty"
done
echo "ok - the demo passes: $(report demo "{c: r['categories'][c]['list']['count'] for c in r['categories']}")"

# A healthy site on another port, named by --base alone: search, suggestions and the parse page
# move with it.
start_service --port 8473
run_check base_only --base http://127.0.0.1:8473
((code == 0)) || fail "a healthy site named by --base failed the check (exit $code): $(report base_only "r['failed']")"
[[ $(report base_only "r['site']['suggest'].startswith('http://127.0.0.1:8473/') and r['site']['parse'].startswith('http://127.0.0.1:8473/')") == True ]] ||
  fail "--base did not move every endpoint: $(report base_only "r['site']")"
echo "ok - --base moves every endpoint: $(report base_only "r['site']")"

# A site whose list pages answer 500, on another port, reached through the site options.
start_service --port 8471 --fault 'status500:/list'
run_check broken_lists $(site_options 8471)
((code == 1)) || fail "a site without list pages passed the check (exit $code)"
[[ $(report broken_lists "sorted(r['failed'])") == "['dianshi.list', 'dianying.list', 'dongman.list', 'zongyi.list']" ]] ||
  fail "expected the four list scrapers named, got $(report broken_lists "r['failed']")"
[[ $(report broken_lists "r['site']['base']") == http://127.0.0.1:8471 ]] || fail "the report names the wrong site"
[[ $(report broken_lists "{r['categories'][c]['list']['reason'] for c in r['categories']}") == "{'HTTP status 500'}" ]] ||
  fail "the list failures do not name the status: $(report broken_lists "r['categories']['dianying']['list']")"
echo "ok - failing list pages are named, with their status: $(report broken_lists "r['failed']")"

# Detail pages that fail, lists fine.
start_service --port 8472 --fault 'status500:^/m/'
run_check broken_details $(site_options 8472)
((code == 1)) || fail "a site without detail pages passed the check (exit $code)"
[[ $(report broken_details "sorted(r['failed'])") == "['dianshi.detail', 'dianying.detail', 'dongman.detail', 'zongyi.detail']" ]] ||
  fail "expected the four detail scrapers named, got $(report broken_details "r['failed']")"
echo "ok - failing detail pages are named: $(report broken_details "r['failed']")"

# Trickling pages hold every load to its 30 s; a budget of 4 s ends the run after the first one,
# which is cut off at the budget, and reports the rest as not run.
start_service --port 8474 --fault 'trickle:/'
start=$SECONDS
run_check budget --base http://127.0.0.1:8474 --budget 4
took=$((SECONDS - start))
((code == 1)) || fail "a run past its budget passed the check (exit $code)"
((took <= 7)) || fail "a run with a 4 s budget took ${took} s"
[[ $(report budget "r['failed'] == ['dianying.list'] and r['categories']['dianying']['list']['reason'] == 'time-out' and 'budget' in r['categories']['dianying']['list']['detail']") == True ]] ||
  fail "the load cut off by the budget is not named: $(report budget "r['failed'], r['categories']['dianying']['list']")"
[[ $(report budget "r['notRun']") == "['dianshi.list', 'dongman.list', 'zongyi.list']" ]] ||
  fail "the loads after the budget are not reported as not run: $(report budget "r['notRun']")"
echo "ok - a 4 s budget ends the run in ${took} s, the rest not run: $(report budget "r['notRun']")"

# Without options the built-in addresses are used: with nothing on 8470 any more, everything fails.
kill "${pids[0]}"
wait "${pids[0]}" 2>/dev/null || true
run_check nothing_there
((code == 1)) || fail "a check against nothing passed (exit $code)"
[[ $(report nothing_there "r['site']['base']") == http://127.0.0.1:8470 ]] || fail "the built-in address was not used"
[[ $(report nothing_there "{r['categories'][c]['list']['reason'] for c in r['categories']}") == "{'connection refused'}" ]] ||
  fail "with nothing listening the reason is not connection refused: $(report nothing_there "r['categories']['dianying']['list']")"
echo "ok - with no site the check fails"
