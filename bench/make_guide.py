#!/usr/bin/env python3
"""Writes an XMLTV guide shaped like the ones IPTV providers and public guide
projects serve: CHANNELS channels over DAYS days, each programme with a title,
an episode's sub-title, a description, categories in two languages, credits,
an icon, episode numbers and a rating, and reruns that repeat a description.

    bench/make_guide.py FILE [--channels 900] [--days 14] [--gzip]

The same seed gives the same file, so runs compare like with like; 900
channels over 14 days make about 200 MB, 90 channels about a tenth of it.
"""
import argparse
import datetime
import gzip
import random

WORDS = ("a o de da do em um uma para com que se por mais os as dos das no na ao "
         "família cidade história vida amor segredo noite dia caminho verdade mundo "
         "jovem mulher homem amigo casa escola trabalho viagem mar rio campo festa "
         "jogo equipa time campeonato final notícias tempo política economia saúde "
         "ciência natureza animais cozinha receita música banda concerto filme série "
         "episódio temporada mistério investigação polícia crime tribunal hospital "
         "médico professor aluno irmão irmã pai mãe filho filha encontro decisão "
         "perigo aventura descoberta passado futuro plano fuga regresso surpresa").split()
NAMES = ("Ana Beatriz Carlos Daniela Eduardo Fernanda Gabriel Helena Igor Joana Lucas "
         "Mariana Nuno Olívia Pedro Rita Sofia Tiago Vera Xavier").split()
SURNAMES = "Silva Santos Costa Ferreira Oliveira Pereira Rodrigues Almeida Sousa Lima".split()
GENRES = [("Notícias", "News"), ("Série", "Series"), ("Filme", "Movie"),
          ("Desporto", "Sports"), ("Documentário", "Documentary"), ("Infantil", "Kids"),
          ("Entretenimento", "Entertainment"), ("Novela", "Soap")]
DURATIONS = [15, 30, 45, 60, 60, 60, 90, 90, 120, 120]


def sentence(rng, low, high):
    words = [rng.choice(WORDS) for _ in range(rng.randint(low, high))]
    return " ".join(words).capitalize() + "."


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


class Show:
    def __init__(self, rng, number):
        self.title = escape(" ".join(rng.choice(WORDS) for _ in range(rng.randint(1, 4))).title())
        self.genre = rng.choice(GENRES)
        self.series = self.genre[0] in ("Série", "Novela", "Infantil", "Documentário")
        self.seed = rng.random()
        self.number = number
        self.episodes = {}

    def episode(self, rng, index):
        if index not in self.episodes:
            local = random.Random(f"{self.seed}-{index}")
            self.episodes[index] = (
                escape(sentence(local, 2, 5)[:-1]),
                escape(" ".join(sentence(local, 6, 14) for _ in range(local.randint(2, 3)))),
                [f"{local.choice(NAMES)} {local.choice(SURNAMES)}" for _ in range(local.randint(1, 4))],
            )
        return self.episodes[index]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("file")
    parser.add_argument("--channels", type=int, default=900)
    parser.add_argument("--days", type=int, default=14)
    parser.add_argument("--gzip", action="store_true")
    args = parser.parse_args()
    rng = random.Random(20240101)
    out = (gzip.open(args.file, "wt", encoding="utf-8", compresslevel=6) if args.gzip
           else open(args.file, "w", encoding="utf-8"))
    with out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n')
        out.write('<!DOCTYPE tv SYSTEM "xmltv.dtd">\n')
        out.write('<tv generator-info-name="rolmena-bench" source-info-name="gerado">\n')
        for channel in range(args.channels):
            out.write(f'  <channel id="canal{channel}.example.br">\n'
                      f'    <display-name lang="pt">Canal {channel} HD</display-name>\n'
                      f'    <display-name>{channel + 1}</display-name>\n'
                      f'    <icon src="https://logos.example.org/canal{channel}.png" />\n'
                      f'  </channel>\n')
        begin = datetime.datetime(2024, 3, 1, 6, 0)
        for channel in range(args.channels):
            shows = [Show(rng, number) for number in range(40)]
            at = begin
            end = begin + datetime.timedelta(days=args.days)
            while at < end:
                show = rng.choice(shows)
                stop = at + datetime.timedelta(minutes=rng.choice(DURATIONS))
                # Reruns: an episode shown before comes back now and then.
                episode = rng.randint(0, 29)
                subtitle, desc, people = show.episode(rng, episode)
                stamp = lambda t: t.strftime("%Y%m%d%H%M%S") + " -0300"
                lines = [f'  <programme start="{stamp(at)}" stop="{stamp(stop)}" '
                         f'channel="canal{channel}.example.br">',
                         f'    <title lang="pt">{show.title}</title>']
                if show.series:
                    lines.append(f'    <sub-title lang="pt">{subtitle}</sub-title>')
                lines.append(f'    <desc lang="pt">{desc}</desc>')
                lines.append("    <credits>" + "".join(
                    f"<{'director' if i == 0 else 'actor'}>{name}</{'director' if i == 0 else 'actor'}>"
                    for i, name in enumerate(people)) + "</credits>")
                lines.append(f'    <date>{2000 + show.number % 24}</date>')
                lines.append(f'    <category lang="pt">{show.genre[0]}</category>')
                lines.append(f'    <category lang="en">{show.genre[1]}</category>')
                lines.append(f'    <icon src="https://img.example.org/epg/{channel}/{show.number}/{episode}.jpg" />')
                if show.series:
                    lines.append(f'    <episode-num system="xmltv_ns">{show.number % 5}.{episode}.</episode-num>')
                    lines.append(f'    <episode-num system="onscreen">T{show.number % 5 + 1} E{episode + 1}</episode-num>')
                lines.append(f'    <rating system="ClassInd"><value>{rng.choice(["L", "10", "12", "14", "16"])}</value></rating>')
                lines.append("  </programme>\n")
                out.write("\n".join(lines))
                at = stop
        out.write("</tv>\n")


if __name__ == "__main__":
    main()
