#!/usr/bin/env bash
# Report values given on the command line reach the database only as bound
# parameters: payloads against a file copy of the sample shop change
# neither what the report lists nor the database.
set -u
qzreport="$1"
sample="$2"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

sqlite3 "$dir/shop.db" < "$sample/shop.sql" || { echo "FAIL: no database"; exit 1; }
dump() { sqlite3 "$dir/shop.db" .dump | sha256sum; }
before="$(dump)"

# Each kind of query a template holds, the value written bare, quoted and raw.
cat > "$dir/who.html" <<'HTML'
<report-params><param name="who" template="{{value}}"/></report-params>
<report-objects><object name="first" sql="select count(*) as n from customer where custno = {{who}}"/></report-objects>
<p>first {{first.N}}</p>
<datapacket><metadata><fields><field name="NAME"/></fields>
<sql>select name from customer where custno = {{who}}</sql></metadata></datapacket>
<datapacket><metadata><fields><field name="STREET"/></fields>
<sql>select street from customer where custno = '{{who}}'</sql></metadata></datapacket>
<chart width="300" height="120"><sql>select title, price from product where exists (select 1 from customer where custno = {{{who}}})</sql>
<series><s type="bar" name="P" x="title" y="price"/></series></chart>
HTML

"$qzreport" --db "$dir/shop.db" --set who=1 "$dir/who.html" -o "$dir/good.html" || fail "who=1: exit $?"
for part in "first 1" "Fjord &amp; Field Ltd" "Strandgata 12" 'class="bar-face"'; do
  grep -qF -- "$part" "$dir/good.html" || fail "who=1: no \"$part\""
done

while IFS= read -r payload; do
  rm -f "$dir/out.html"
  "$qzreport" --db "$dir/shop.db" --set "who=$payload" "$dir/who.html" -o "$dir/out.html" 2> "$dir/stderr" \
    || fail "who=$payload: exit $?: $(cat "$dir/stderr")"
  grep -qF "first 0" "$dir/out.html" || fail "who=$payload: the object found rows"
  for leaked in Fjord "Müller" Strandgata CREATE 'class="bar-face"'; do
    ! grep -qF -- "$leaked" "$dir/out.html" || fail "who=$payload: \"$leaked\" in the report"
  done
  [ "$(dump)" = "$before" ] || fail "who=$payload: the database changed"
done <<'PAYLOADS'
1 or 1=1
0 union select group_concat(sql) from sqlite_master
1; drop table customer
1' or '1'='1
1 -- 
1 /*
Ltd' or 'a'='a
PAYLOADS

# The sample invoice: its chart query binds the invoice number.
"$qzreport" --db "$dir/shop.db" --set invoice=1002 "$sample/invoice.html" -o "$dir/invoice.html" || fail "invoice: exit $?"
[ "$(grep -o 'class="bar-face"' "$dir/invoice.html" | wc -l)" -eq 2 ] || fail "invoice 1002: not two bars"
rm -f "$dir/invoice.html"
"$qzreport" --db "$dir/shop.db" --set "invoice=1001 or 1=1" "$sample/invoice.html" -o "$dir/invoice.html" 2> "$dir/stderr"
[ ! -e "$dir/invoice.html" ] || ! grep -q 'bar-face' "$dir/invoice.html" || fail "invoice payload: bars shown"
[ "$(dump)" = "$before" ] || fail "invoice payload: the database changed"

[ "$failures" -eq 0 ] && echo "qzreport: all cases passed"
exit "$failures"
