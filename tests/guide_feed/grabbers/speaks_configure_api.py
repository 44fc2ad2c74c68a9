#!/usr/bin/env python3
# A grabber set up through XMLTV's configuration protocol, as the real ones
# answer it: --configure-api --stage NAME --config-file FILE --output OUT
# writes the stage's questions into OUT, reading the answers given so far
# from FILE. Its stages: "start" (a user, a password, a region, in
# ISO-8859-1), "package" (choices that depend on the region), and
# "select-channels" (the channels of the package); each stage is noted in
# asked.log, in the folder above its own.
import argparse
import os
import sys

parser = argparse.ArgumentParser()
parser.add_argument("--configure-api", action="store_true")
parser.add_argument("--stage", default="start")
parser.add_argument("--config-file")
parser.add_argument("--output")
parser.add_argument("--capabilities", action="store_true")
parser.add_argument("--description", action="store_true")
options = parser.parse_args()

if options.capabilities:
    print("baseline\nmanualconfig\napiconfig")
    sys.exit(0)
if options.description:
    print("Portugal (de mentira)")
    sys.exit(0)

with open(os.path.join(os.path.dirname(sys.argv[0]), "..", "asked.log"), "a") as log:
    log.write(options.stage + "\n")


def load(path):
    answers = {}
    with open(path, encoding="utf-8") as config:
        for line in config:
            line = line.rstrip("\n")
            if "=" in line:
                key, value = line.split("=", 1)
                answers.setdefault(key, []).append(value)
    return answers


answers = load(options.config_file)
if options.stage != "start" and "region" not in answers:
    print("You need to start configuration with the 'start' stage.", file=sys.stderr)
    sys.exit(1)

if options.stage == "start":
    encoding = "ISO-8859-1"
    body = """
  <string id="username" default="">
    <title lang="en">Username</title>
    <title lang="pt">Utilizador</title>
    <title lang="pt_BR">Usuário</title>
    <description lang="en">Your login at the provider.</description>
  </string>
  <secretstring id="password">
    <title lang="en">Password</title>
  </secretstring>
  <string id="version" constant="3">
    <title lang="en">Version</title>
  </string>
  <selectone id="region" default="porto">
    <title lang="en">Region</title>
    <title lang="pt">Região</title>
    <option value="lisboa"><text lang="en">Lisbon</text><text lang="pt">Lisboa</text></option>
    <option value="porto"><text lang="pt">Porto</text></option>
  </selectone>
  <nextstage stage="package"/>"""
elif options.stage == "package":
    encoding = "UTF-8"
    extra = ('<option value="alfacinha"><text lang="en">Lisboa só</text></option>'
             if answers["region"] == ["lisboa"] else "")
    body = f"""
  <selectone id="package">
    <title lang="en">Package</title>
    <option value="basico"><text lang="en">Básico</text></option>
    {extra}
  </selectone>
  <nextstage stage="select-channels"/>"""
elif options.stage == "select-channels":
    encoding = "UTF-8"
    body = """
  <selectmany id="channel">
    <title lang="en">Channels</title>
    <description lang="en">Select the channels that you want to receive data for.</description>
    <option value="rtp1.pt"><text lang="en">RTP1</text></option>
    <option value="sic.pt"><text lang="en">SIC</text></option>
    <option value="tvi.pt"><text lang="en">TVI</text></option>
  </selectmany>
  <nextstage stage="end"/>"""
else:
    print(f"Unknown stage {options.stage}", file=sys.stderr)
    sys.exit(1)

with open(options.output, "w", encoding=encoding) as out:
    out.write(f'<?xml version="1.0" encoding="{encoding}"?>\n'
              f'<xmltvconfiguration grabber="tv_grab_pt_x">{body}\n</xmltvconfiguration>\n')
