#!/usr/bin/env python3
"""Packs the release zip for Windows users: korvane.exe, the command-line tools beside it
(korvane-avatar.exe), README.txt, LICENSE.txt and THIRD-PARTY-NOTICES.txt, and writes SHA256SUMS
beside it.

The zip is the same for the same executable and documents: fixed member order, one fixed date
(the commit's, or SOURCE_DATE_EPOCH), fixed attributes. The text files get a byte-order mark so
Notepad reads them as UTF-8 (the README names the Chinese buttons), and CRLF line ends.
"""
import argparse
import hashlib
import os
import re
import shutil
import subprocess
import sys
import time
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
USER_PART = '<!-- user part'
END_OF_USER_PART = '<!-- end of user part -->'
# Files linked from the README under their name in the zip.
NAMES_IN_ZIP = {'LICENSE': 'LICENSE.txt', 'THIRD-PARTY-NOTICES.txt': 'THIRD-PARTY-NOTICES.txt'}


def readme_text(markdown, version):
    """The README's user parts as plain text: no pictures or tables, no markup."""
    parts, inside = [], False
    for line in markdown.splitlines():
        if line.startswith(END_OF_USER_PART):
            inside = False
        elif line.startswith(USER_PART):
            inside = True
            parts.append('')
        elif inside:
            parts.append(line)
    if not parts:
        sys.exit('make-dist: README.md marks no user part')
    out = []
    for line in parts:
        if line.startswith('![') or line.startswith('|'):
            continue
        heading = re.match(r'#+\s+(.*)', line)
        if heading:
            out += [heading.group(1), '-' * len(heading.group(1))]
            continue
        line = re.sub(r'!?\[([^\]]*)\]\(([^)]*)\)',
                      lambda m: NAMES_IN_ZIP.get(m.group(2), m.group(1)), line)
        line = line.replace('**', '').replace('`', '')
        out.append(line)
    title = 'Korvane ' + version
    text = '\n'.join([title, '=' * len(title)] + out)
    text = re.sub(r'\n{3,}', '\n\n', text).strip() + '\n'
    return text


def for_notepad(text):
    return '\ufeff'.encode('utf-8') + text.replace('\r\n', '\n').replace('\n', '\r\n').encode('utf-8')


def fixed_date():
    epoch = os.environ.get('SOURCE_DATE_EPOCH')
    if not epoch:
        try:
            epoch = subprocess.run(['git', '-C', ROOT, 'log', '-1', '--format=%ct'], check=True,
                                   capture_output=True, text=True).stdout.strip()
        except (OSError, subprocess.CalledProcessError):
            epoch = ''
    # Zip dates start in 1980 and carry no time zone: UTC it is.
    stamp = time.gmtime(max(int(epoch or 0), 315532800))
    return stamp[:6]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--version', required=True)
    ap.add_argument('--exe', required=True)
    ap.add_argument('--tool', action='append', default=[], help='a command-line program to ship beside it')
    ap.add_argument('--out', required=True)
    ap.add_argument('--forbid', action='append', default=[],
                    help='a folder whose name must not appear in the executable')
    args = ap.parse_args()
    if not re.fullmatch(r'\d+\.\d+\.\d+', args.version):
        sys.exit(f'make-dist: not a version: {args.version!r}')

    programs = [(os.path.basename(path), open(path, 'rb').read()) for path in [args.exe] + args.tool]
    for name, exe in programs:
        for folder in filter(None, args.forbid):
            if folder.encode() in exe:
                sys.exit(f'make-dist: {name} names the folder {folder}, so no other folder would '
                         'build the same file; rebuild it (a libjpeg cache built before the folder '
                         'names were removed: delete build/libjpeg-mingw)')

    def document(name):
        with open(os.path.join(ROOT, name), encoding='utf-8') as f:
            return f.read()

    members = programs + [
        ('README.txt', for_notepad(readme_text(document('README.md'), args.version))),
        ('LICENSE.txt', for_notepad(document('LICENSE'))),
        ('THIRD-PARTY-NOTICES.txt', for_notepad(document('THIRD-PARTY-NOTICES.txt'))),
    ]
    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)
    zip_name = f'korvane-{args.version}-win64.zip'
    zip_path = os.path.join(args.out, zip_name)
    date = fixed_date()
    with zipfile.ZipFile(zip_path, 'w') as z:
        for name, data in members:
            info = zipfile.ZipInfo(name, date_time=date)
            # MS-DOS attributes (archive) only: nothing of the build machine's file modes.
            info.create_system = 0
            info.external_attr = 0x20
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data, compresslevel=9)
    digest = hashlib.sha256(open(zip_path, 'rb').read()).hexdigest()
    with open(os.path.join(args.out, 'SHA256SUMS'), 'w', newline='\n') as f:
        f.write(f'{digest}  {zip_name}\n')
    print(f'dist: {zip_path}')
    print(f'dist: {digest}  {zip_name}')


if __name__ == '__main__':
    main()
