#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The metainfo as built says what a software centre shows in full: the home
# page and the bug tracker, a screenshot that is in the tree (at the address
# the code host serves it from at this release's tag) with its true size and a
# caption, every attribute of the OARS 1.1 rating, and this release's notes.
#
#   metainfo_check.sh <metainfo> <source folder> <home page> <version>
set -uo pipefail
metainfo=${1:?usage: metainfo_check.sh <metainfo> <source folder> <home page> <version>}
src=${2:?missing the source folder}
homepage=${3:?missing the home page}
version=${4:?missing the version}
failed=0
fail() { echo "metainfo_check: FAIL: $*" >&2; failed=1; }
say() { echo "metainfo_check: $*"; }
[ -f "$metainfo" ] || { fail "no metainfo at $metainfo"; exit 1; }
xml=$(tr '\n' ' ' <"$metainfo")

grep -qF "<url type=\"homepage\">$homepage</url>" <<<"$xml" || fail "the home page is not $homepage"
grep -qE "<url type=\"bugtracker\">$homepage/[^<]+</url>" <<<"$xml" || fail "no bug tracker on the code host"

images=$(grep -oE '<image type="source" width="[0-9]+" height="[0-9]+">[^<]+</image>' <<<"$xml")
[ -n "$images" ] || fail "no screenshot with its size"
while read -r image; do
  [ -n "$image" ] || continue
  url=$(sed 's/.*">\(.*\)<\/image>/\1/' <<<"$image")
  width=$(sed 's/.*width="\([0-9]*\)".*/\1/' <<<"$image")
  height=$(sed 's/.*height="\([0-9]*\)".*/\1/' <<<"$image")
  prefix="$homepage/raw/v$version/"
  case "$url" in
    "$prefix"*) ;;
    *) fail "the screenshot $url is not under $prefix"; continue ;;
  esac
  file=$src/${url#"$prefix"}
  if [ ! -f "$file" ]; then
    fail "the screenshot $url is not in the tree ($file)"
    continue
  fi
  info=$(file -b "$file")
  case "$info" in
    "PNG image data, $width x $height,"*) say "screenshot ${url#"$prefix"}: $info" ;;
    *) fail "the screenshot is $info, but the metainfo says $width x $height" ;;
  esac
done <<<"$images"
grep -qE '<caption>[^<]{10,}</caption>' <<<"$xml" || fail "the screenshot has no caption"

grep -q '<content_rating type="oars-1.1">' <<<"$xml" || fail "no OARS 1.1 rating"
for attribute in violence-cartoon violence-fantasy violence-realistic violence-bloodshed violence-sexual \
  violence-desecration violence-slavery violence-worship drugs-alcohol drugs-narcotics drugs-tobacco \
  sex-nudity sex-themes sex-homosexuality sex-prostitution sex-adultery sex-appearance \
  language-profanity language-humor language-discrimination social-chat social-info social-audio \
  social-location social-contacts money-purchasing money-gambling; do
  grep -qE "<content_attribute id=\"$attribute\">(none|mild|moderate|intense)</content_attribute>" <<<"$xml" ||
    fail "the OARS rating does not give $attribute"
done

grep -qE "<release version=\"$version\" date=\"[0-9-]+\"> *<description> *<p>[^<]{10,}</p>" <<<"$xml" ||
  fail "the release $version has no notes"
grep -q '<developer_name>\|<developer ' <<<"$xml" || fail "no developer"

[ "$failed" -eq 0 ] && say "PASS"
exit "$failed"
