#!/usr/bin/env bash
# Builds the Debian package from the tree that test.sh built (nothing is compiled again), checks
# it with lintian and the desktop tools, installs it on this machine with dpkg, checks what it
# installed and that an ordinary user of the clinora group can work in the data folder it
# creates, reinstalls it and removes it, checking that the records stay. Run as root, after
# test.sh (CI does); it may run again on the same machine.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

DATA=/var/lib/Tarvexsoft/Clinora
GROUP=clinora
MEMBER=clinora-verifica   # an ordinary user of the group, made by this check
OUTSIDER=nobody           # a user outside the group
# Put in the data folder made by this check, so that a later run may remove it; a data folder
# without it is a clinic's and is never touched.
MARK="$DATA/verificacao-do-pacote"
PATIENT="Paciente da verificação do pacote"

passed=0
failed=0

check() {
    local what="$1"
    shift
    if "$@" > /dev/null 2>&1; then
        passed=$((passed + 1))
        echo "ok: $what"
    else
        failed=$((failed + 1))
        echo "FALHOU: $what" >&2
    fi
}

# Owner group and permission bits of a path, as "clinora 2770".
group_and_mode() {
    stat -c '%G %a' "$1"
}

as_member() {
    runuser -u "$MEMBER" -- "$@"
}

sql() {
    local who="$1" statement="$2"
    runuser -u "$who" -- sqlite3 -bail "$DATA/med.mdb" "$statement"
}

data_sums() {
    (cd "$DATA" && sha256sum med.mdb setup.cfg cont.cfg)
}

patient_count() {
    sqlite3 "$DATA/med.mdb" "SELECT count(*) FROM Pacientes WHERE nome = '$PATIENT'"
}

if [ "$(id -u)" -ne 0 ]; then
    echo "package-check.sh installs a package: run it as root." >&2
    exit 1
fi

install_packages

start=$(date +%s)
cmake --build "$BUILD" --target package
DEB=$(ls -t "$BUILD"/clinora_*.deb | head -n 1)
echo "Pacote: $DEB ($(($(date +%s) - start)) s)"

# Its warnings are shown; an error fails the check.
lintian_status=0
lintian --fail-on error "$DEB" || lintian_status=$?
check "lintian sem erros" test "$lintian_status" = 0

# A previous run's package and data folder go first; a clinic's data folder stops the check
# before anything is changed.
if [ -e "$DATA" ] && [ ! -e "$MARK" ]; then
    echo "$DATA exists and was not made by this check: it is left alone." >&2
    exit 1
fi
if dpkg-query -W -f='${db:Status-Status}' clinora 2> /dev/null | grep -qx installed; then
    dpkg --purge clinora
fi
rm -rf "$DATA"

# Installing creates the group and the data folder, and tells the administrator what to do.
log=$(mktemp)
if ! dpkg -i "$DEB" 2>&1 | tee "$log"; then
    # Dependencies that packages.txt does not bring: apt fetches them and finishes the install.
    DEBIAN_FRONTEND=noninteractive apt-get install -f -y --no-install-recommends 2>&1 |
        tee -a "$log"
fi
touch "$MARK"
check "o pacote está instalado" dpkg-query -W clinora
check "a instalação explica como entrar no grupo" grep -q "adduser NOME_DO_USUARIO $GROUP" "$log"
rm -f "$log"

for file in /usr/lib/clinora/clinodesk /usr/lib/clinora/restaura /usr/lib/clinora/medicina.jpg \
    /usr/lib/clinora/help/index.html /usr/bin/clinodesk /usr/bin/restaura /usr/bin/clinora-install \
    /usr/share/applications/br.com.tarvexsoft.Clinora.desktop \
    /usr/share/applications/br.com.tarvexsoft.Clinora.Restaura.desktop \
    /usr/share/metainfo/br.com.tarvexsoft.Clinora.metainfo.xml \
    /usr/share/icons/hicolor/scalable/apps/br.com.tarvexsoft.Clinora.svg \
    /usr/share/man/man1/clinodesk.1.gz /usr/share/man/man1/restaura.1.gz \
    /usr/share/man/man1/clinora-install.1.gz /usr/share/doc/clinora/copyright; do
    check "instalado: $file" test -e "$file"
done
for size in 16 22 24 32 48 64 128 256; do
    check "ícone de $size pixels" test -s \
        "/usr/share/icons/hicolor/${size}x${size}/apps/br.com.tarvexsoft.Clinora.png"
done
for program in clinodesk restaura clinora-install; do
    binary=$(readlink -f "/usr/bin/$program")
    check "$program acha todas as bibliotecas" sh -c "! ldd '$binary' | grep -q 'not found'"
    # The packaged programs know the system's data folder, not the build tree's.
    check "$program usa /var/lib" sh -c "strings -el '$binary' | grep -qx /var/lib"
    check "$program não usa a pasta do build" sh -c "! strings -el '$binary' | grep -qF '$STAGE'"
done
for entry in /usr/share/applications/br.com.tarvexsoft.Clinora*.desktop; do
    check "desktop-file-validate $entry" desktop-file-validate "$entry"
done
check "appstreamcli validate" appstreamcli validate --no-net \
    /usr/share/metainfo/br.com.tarvexsoft.Clinora.metainfo.xml

# The data folder belongs to the group alone, and what is created in it keeps the group.
check "grupo $GROUP existe" getent group "$GROUP"
check "pasta de dados do grupo" test "$(group_and_mode "$DATA")" = "$GROUP 2770"
check "pasta ex do grupo" test "$(group_and_mode "$DATA/ex")" = "$GROUP 2770"
for file in med.mdb setup.cfg cont.cfg; do
    check "$file do grupo" test "$(group_and_mode "$DATA/$file")" = "$GROUP 660"
done

# An ordinary user in the group works in the data folder; one outside it cannot read it.
id "$MEMBER" > /dev/null 2>&1 || useradd --no-create-home --shell /usr/sbin/nologin "$MEMBER"
usermod -a -G "$GROUP" "$MEMBER"
check "um membro do grupo grava no banco" \
    sql "$MEMBER" "INSERT INTO Pacientes (nome) VALUES ('$PATIENT')"
check "um membro do grupo lê o que gravou" \
    test "$(sql "$MEMBER" "SELECT count(*) FROM Pacientes WHERE nome = '$PATIENT'")" = 1
# SQLite gives its journal the database's permissions: another member can finish or roll back
# a transaction that this one left behind.
journal=$(printf "BEGIN;\nINSERT INTO Pacientes (nome) VALUES ('x');\n%s\nROLLBACK;\n" \
    ".shell stat -c '%G %a' $DATA/med.mdb-journal" |
    as_member sqlite3 -bail "$DATA/med.mdb" || true)
check "o diário do banco fica gravável pelo grupo" test "$journal" = "$GROUP 660"
check "um membro do grupo cria arquivos de exame" \
    as_member sh -c "umask 022; echo exame > '$DATA/ex/verificacao.txt'"
check "o arquivo criado fica no grupo" test "$(stat -c %G "$DATA/ex/verificacao.txt")" = "$GROUP"
check "quem não é do grupo não lê o banco" sh -c \
    "! runuser -u '$OUTSIDER' -- sqlite3 '$DATA/med.mdb' 'SELECT count(*) FROM Pacientes'"

# The installed program starts for the member (it stays open at the first-run window until it is
# stopped) and takes the data folder's lock, which it creates writable for the group.
rm -f "$DATA/clinodesk.lock"
status=0
as_member env QT_QPA_PLATFORM=offscreen HOME=/tmp timeout 20 clinodesk || status=$?
check "clinodesk abre para um membro do grupo" test "$status" = 124
# The program leaves it writable by every user; only the group reaches it inside the folder.
check "o arquivo de bloqueio fica gravável pelo grupo" \
    test "$(group_and_mode "$DATA/clinodesk.lock")" = "$GROUP 666"

# Installing again, as an upgrade does, leaves the records alone; so do removing, installing
# after a removal, and purging.
before=$(data_sums)
dpkg -i "$DEB" > /dev/null
check "reinstalar não mexe nos dados" test "$(data_sums)" = "$before"
dpkg --remove clinora > /dev/null
check "os programas saem com o pacote" test ! -e /usr/lib/clinora/clinodesk
check "a pasta de dados fica depois da remoção" test "$(patient_count)" = 1
before=$(data_sums)
dpkg -i "$DEB" > /dev/null
check "instalar de novo não mexe nos dados" test "$(data_sums)" = "$before"
dpkg --purge clinora > /dev/null
check "a pasta de dados fica depois do expurgo" test "$(patient_count)" = 1
check "os dados continuam do grupo" test "$(group_and_mode "$DATA")" = "$GROUP 2770"

# This check's data folder is not left on the machine; the group and its member are.
rm -rf "$DATA"
rmdir --ignore-fail-on-non-empty "$(dirname "$DATA")"

echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
