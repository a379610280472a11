#!/bin/sh
# The CIF dictionaries the structure readers open beside the program: the DDL2 dictionary
# ("ddl_core") and the PDBx/mmCIF dictionary ("cif_mm.dic"), as Debian's libcifpp-data 5.0.7
# ships them (/usr/share/libcifpp/mmcif_ddl.dic and mmcif_pdbx.dic, from the wwPDB). Each copy
# starts with a CIF comment naming its source; the rest is the dictionary byte for byte.
# Input: the Debian package libcifpp-data. Run by hand from the repository root:
#     sh tools/copy_cif_dictionaries.sh
set -eu
src=/usr/share/libcifpp
version=$(dpkg-query -W -f='${Version}' libcifpp-data)
for pair in "mmcif_ddl.dic ddl_core" "mmcif_pdbx.dic cif_mm.dic"; do
  set -- $pair
  {
    printf '# Copied by tools/copy_cif_dictionaries.sh from %s/%s (Debian libcifpp-data %s); do not edit.\n' \
      "$src" "$1" "$version"
    cat "$src/$1"
  } > "resources/$2"
done
