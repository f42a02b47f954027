#!/usr/bin/python3
"""Draws every picture of the demo story into assets/pictures/<key>.png.

    /usr/bin/python3 tools/art/generate.py [--out DIR] [KEY ...]

Needs Python 3 with Pillow and NumPy (Debian: apt-get install python3-pil python3-numpy). The output
is deterministic: every random choice is seeded, so running it again gives the same pictures.
Without keys it draws all of them; with keys only those (cards draw their portrait or scene
on the fly).
"""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from cards import house_ad, hire_card, office_card, splash  # noqa: E402
from cast import CAST  # noqa: E402
from paint import save_png  # noqa: E402
from people import portrait  # noqa: E402
from scenes import SCENES  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

# picker cards: key -> (portrait key, name on the card, role, tier, price)
HIRE_CARDS = {
    "card_theo_brannock": ("Theo Brannock", "Theo Brannock", "Developer", "Budget", "FREE"),
    "card_kenji_aoba": ("Kenji Aoba", "Kenji Aoba", "Developer", "Mid-range", "1,500"),
    "card_victor_ashdown": ("Victor Ashdown", "Victor Ashdown", "Developer", "Premium", "4,000"),
    "card_noreen_valt": ("Noreen Valt", "Noreen Valt", "Designer", "Budget", "FREE"),
    "card_teddy_orwin": ("Teddy Orwin", "Teddy Orwin", "Designer", "Mid-range", "1,200"),
    "card_carla_beaumain": ("Carla Beaumain", "Carla Beaumain", "Designer", "Premium", "3,500"),
    "card_oskar_lindqvar": ("Oskar Lindqvar", "Oskar Lindqvar", "Product manager", "Budget", "FREE"),
    "card_rhea_tamsin": ("Rhea Tamsin", "Rhea Tamsin", "Product manager", "Mid-range", "1,300"),
    "card_desmond_holloway": ("Desmond Holloway", "Desmond Holloway", "Product manager", "Premium", "3,800"),
    "card_felix_marrow": ("Felix Marrow", "Felix Marrow", "Assistant", "Budget", "FREE"),
    "card_ingrid_sallow": ("Ingrid Sallow", "Ingrid Sallow", "Assistant", "Mid-range", "900"),
    "card_celeste_varga": ("Celeste Varga", "Celeste Varga", "Assistant", "Premium", "2,500"),
    "card_dorian_hale": ("Dorian Hale", "Dorian Hale", "Lawyer", "Budget", "FREE"),
    "card_lucia_ferrant": ("Lucia Ferrant", "Lucia Ferrant", "Lawyer", "Mid-range", "2,000"),
    "card_gideon_pryce": ("Gideon Pryce", "Gideon Pryce", "Lawyer", "Premium", "6,000"),
    "card_nadia": ("expensive_marketing", "Nadia", "Marketing agency", "Premium", "3,000"),
    "card_tomas": ("cheap_marketing", "Tomas", "Street team", "Budget", "400"),
}
OFFICE_CARDS = {
    "card_office_garage": ("info_start_office_cheap", "The Kiln Street Garage", "Budget", "400", 420),
    "card_office_loft": ("info_start_office_medium", "The Canal Loft", "Mid-range", "2,500", 860),
    "card_office_tower": ("info_start_office_expensive", "Meridian Tower", "Premium", "7,000", 820),
}


def all_keys():
    return list(SCENES) + list(CAST) + list(HIRE_CARDS) + list(OFFICE_CARDS) + ["splash", "house_ad"]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(ROOT, "assets", "pictures"))
    ap.add_argument("keys", nargs="*")
    args = ap.parse_args()
    keys = args.keys or all_keys()
    unknown = [k for k in keys if k not in all_keys()]
    if unknown:
        sys.exit("unknown picture keys: %s" % ", ".join(unknown))
    os.makedirs(args.out, exist_ok=True)
    cache = {}

    def get(key):
        if key not in cache:
            if key in SCENES:
                cache[key] = SCENES[key]()
            elif key in CAST:
                cache[key] = portrait(CAST[key])
            elif key in HIRE_CARDS:
                who, name, role, tier, price = HIRE_CARDS[key]
                cache[key] = hire_card(get(who), name, role, tier, price)
            elif key in OFFICE_CARDS:
                scene, title, tier, price, top = OFFICE_CARDS[key]
                cache[key] = office_card(get(scene), title, tier, price, top)
            elif key == "splash":
                cache[key] = splash()
            elif key == "house_ad":
                cache[key] = house_ad()
        return cache[key]

    for key in keys:
        t = time.time()
        im = get(key)
        path = os.path.join(args.out, key + ".png")
        # portraits keep their transparency; everything else is an opaque picture
        save_png(im, path, opaque=key not in CAST)
        print("%-30s %4dx%-4d %7.1f KB %5.1f s" % (key, im.width, im.height, os.path.getsize(path) / 1024,
                                                  time.time() - t), flush=True)


if __name__ == "__main__":
    main()
