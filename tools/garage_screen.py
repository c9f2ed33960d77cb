#!/usr/bin/env python3
"""Writes the garage screen templates under assets/templates/garage/: the screen itself (showroom,
menu mode, market mode, wheel shop, status panel, upgrade buttons) and its three list buttons.

The screen's layout, colours, stat ranges and the power upgrade's price list live here; rerun the
tool after changing them:  tools/garage_screen.py
"""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "assets", "templates", "garage")

# Power upgrade prices by the car's power level (entry 0 is never charged: levels start at 1; the
# wheels stop growing at level 10, where the button shows MAX).
POWER_PRICES = [0, 80, 120, 170, 230, 300, 380, 470, 570, 680]
MAX_VARIANTS = 3  # variant buttons in each row; the catalogue's cars have up to three

PANEL = "#1c261f"
PANEL_SOFT = "#101510c8"
GREEN = "#3fa34d"
BLUE = "#3f5ea3"
GREY = "#5b625d"
GOLD = "#f4c542"
WHITE = "#ffffff"
HIGHLIGHT = "#f4c542"
AD_RED = "#d8452b"


def rect(pos=(0, 0), size=(100, 100), anchor=(0.5, 0.5), anchor_max=None, pivot=(0.5, 0.5)):
    return {
        "type": "RectTransform",
        "anchorMin": list(anchor),
        "anchorMax": list(anchor_max or anchor),
        "anchoredPosition": list(pos),
        "sizeDelta": list(size),
        "pivot": list(pivot),
    }


def stretch():
    return rect((0, 0), (0, 0), (0, 0), (1, 1))


def image(color, raycast=True):
    c = {"type": "Image", "color": color}
    if not raycast:
        c["raycastTarget"] = False
    return c


def text(s, size=48, color=WHITE, align="center"):
    return {"type": "Text", "text": s, "fontSize": size, "color": color, "alignment": align}


def node(name, components, children=None, active=True, **extra):
    n = {"name": name}
    if not active:
        n["active"] = False
    n.update(extra)
    n["components"] = components
    if children:
        n["children"] = children
    return n


def label(name, s, size=48, color=WHITE, align="center", r=None):
    return node(name, [r or stretch(), text(s, size, color, align)])


def call(method, arg=None, target="Garage"):
    c = {"target": target, "method": method}
    if arg is not None:
        c["arg"] = arg
    return c


def button(name, pos, size, color, caption, method, arg=None, children=None, group=False, active=True,
           caption_size=52):
    comps = [rect(pos, size), image(color), {"type": "Button", "onClick": [call(method, arg)]}]
    if group:
        comps.append({"type": "CanvasGroup"})
    kids = [label(name + "Label", caption, caption_size)] + (children or [])
    return node(name, comps, kids, active=active)


def highlight():
    # The selection frame, four gold bars round the edge: the first child of every list button.
    def bar(n, a0, a1, size):
        return node("Highlight" + n, [rect((0, 0), size, a0, a1), image(HIGHLIGHT, raycast=False)])
    return node("Highlight", [rect((0, 0), (0, 0), (0, 0), (1, 1))], [
        bar("Top", (0, 1), (1, 1), (0, 12)), bar("Bottom", (0, 0), (1, 0), (0, 12)),
        bar("Left", (0, 0), (0, 1), (12, 0)), bar("Right", (1, 0), (1, 1), (12, 0)),
    ], active=False)


def variant_row(name, prefix, method, pos):
    buttons = []
    for i in range(MAX_VARIANTS):
        x = (i - (MAX_VARIANTS - 1) / 2) * 190
        buttons.append(node(prefix + str(i), [rect((x, 0), (170, 90)), image(GREY),
                                              {"type": "Button", "onClick": [call(method, i)]}],
                            [highlight(), label(prefix + str(i) + "Label", "TYPE " + str(i + 1), 36)]))
    return node(name, [rect(pos, (800, 100))], buttons)


def stat_row(title, name, y):
    bar = node(name + "Bar", [rect((0, 0), (0, 0), (0.42, 0.3), (1, 0.7)), image("#2b3a2f", raycast=False)],
               [node(name + "Fill", [rect((0, 0), (0, 0), (0, 0), (0.5, 1)), image(GOLD, raycast=False)])])
    return [
        label(name + "Title", title, 40, "#c8d6c0", "left", rect((-330, y), (300, 56))),
        node(name, [rect((150, y), (640, 56)), text("0", 40, WHITE, "left"),
                    {"type": "Slider", "minValue": 0, "maxValue": 10, "interactable": False,
                     "fillRect": name + "Fill"}], [bar]),
    ]


def upgrade_button(name, my_id, title, x, others, prices=None):
    bt = {"type": "UpgradeBT", "myId": my_id, "otherButtons": others, "lvText": name + "Level",
          "priceText": name + "Price", "closedObj": name + "Cover"}
    if prices is not None:
        bt["priceList"] = prices
    comps = [rect((x, 0), (320, 200)), image(BLUE), {"type": "Button"}, bt]
    kids = [
        label(name + "Title", title, 44, WHITE, "center", rect((0, 60), (300, 60))),
        label(name + "LevelTitle", "LV", 34, "#c8d6c0", "center", rect((-50, 5), (80, 50))),
        label(name + "Level", "1", 44, WHITE, "center", rect((30, 5), (100, 50))),
        node(name + "CoinIcon", [rect((-70, -58), (44, 44)), image(GOLD, raycast=False)]),
        label(name + "Price", "0", 46, GOLD, "center", rect((25, -58), (160, 56))),
        # The grey cover takes no pointer input: a tap still reaches the button, which offers the ad.
        # Greyed, the tap offers the upgrade for an ad: the cover carries the ad mark to say so.
        node(name + "Cover", [stretch(), image("#000000a0", raycast=False)],
             [node(name + "AdMark", [rect((-8, -8), (96, 60), (1, 1), pivot=(1, 1)), image(AD_RED, raycast=False)],
                   [label(name + "AdMarkLabel", "<icon=ad> AD", 30)])], active=False),
    ]
    return node(name, comps, kids)


def bottom_panel(name, children, close, active=False):
    # Modal: while it is open the screen above it takes no taps (the showroom drag still turns the
    # car there); Escape presses `close`.
    return node(name, [rect((0, 0), (0, 720), (0, 0), (1, 0), (0.5, 0)), image(PANEL),
                       {"type": "ModalPanel", "closeButton": close}], children, active=active)


def garage():
    showroom = node("Showroom", [
        {"type": "RenderSettings", "skyColor": "#1d2328", "ambientColor": "#6a7078"},
    ], [
        node("ShowroomSun", [{"type": "Light", "color": "#fff1dc", "intensity": 1.15}], rotation=[48, -35, 0]),
        node("ShowroomFloor", [{"type": "MeshRenderer", "primitive": "box", "material": {"color": "#34393f"}},
                               {"type": "BoxCollider"}], position=[0, -0.5, 0], scale=[60, 1, 60]),
        node("Turntable", [{"type": "MeshRenderer", "primitive": "cylinder", "material": {"color": "#59606a"}}],
             position=[0, -0.02, 0], scale=[7.5, 0.03, 7.5]),
        node("TurntableRim", [{"type": "MeshRenderer", "primitive": "cylinder", "material": {"color": "#9c7a26"}}],
             position=[0, -0.03, 0], scale=[7.8, 0.03, 7.8]),
        node("MenuShowroom", [{"type": "MarketWorld", "isForMenu": True, "ALLCARS": "MenuShowroom"}],
             [node("MenuCarPoint", [])]),
        node("MarketShowroom", [{"type": "MarketWorld", "isForMenu": False, "ALLCARS": "MarketShowroom"}],
             [node("MarketCarPoint", [])], active=False),
        # Beside the home screen's column of controls in landscape, the picture slides to the open side.
        node("ShowroomRig", [{"type": "ShowroomFraming", "column": "MainPanel"}], [
            {"name": "ShowroomCamera", "template": "templates/cameras/MenuCamera.json",
             "position": [0, 0, 0], "rotation": [14, 215, 0]},
            # Where the rig goes in the wheel shop: beside a front wheel, level with it.
            node("WheelView", [], position=[-2.2, 0.0, 0.9], rotation=[6, 270, 0]),
        ], position=[0, -1.2, 0], scale=[1.5, 1.5, 1.5]),
    ])

    coins = node("CoinPanel", [rect((0, -85), (300, 100), (0.5, 1)), image(PANEL)], [
        node("CoinIcon", [rect((-100, 0), (64, 64)), image(GOLD, raycast=False)]),
        label("CoinBalance", "0", 60, WHITE, "center", rect((40, 0), (200, 100))),
    ])

    status = node("StatusPanel", [rect((0, -150), (1000, 190)), image(PANEL_SOFT)],
                  stat_row("POWER", "StatusPower", 58) + stat_row("SUSPENSION", "StatusSuspension", 0) +
                  stat_row("HANDLING", "StatusHandling", -58))

    menu_title = label("GarageTitle", "MY GARAGE", 32, "#c8d6c0", "center", rect((0, -692), (600, 46)))
    menu_row = node("MenuCarRow", [rect((0, -790), (1000, 150))])
    market_button = button("MarketButton", (-400, -330), (220, 170), "#8a5a2b", "CARS", "MarketController.OpenMarket")
    wheel_button = button("WheelShopButton", (400, -330), (220, 170), "#8a5a2b", "WHEELS",
                          "MarketController.UpgradeWheelButtonClicked")
    menu_variants = variant_row("MenuVariantRow", "MenuVariant", "MarketController.MenuTypeButtonClicked", (0, -912))

    upgrades = node("UpgradePanel", [rect((0, -560), (1040, 210))], [
        upgrade_button("UpgradeFuelButton", 0, "FUEL", -350, ["UpgradeEarningButton", "UpgradePowerButton"]),
        upgrade_button("UpgradeEarningButton", 1, "EARNINGS", 0, ["UpgradeFuelButton", "UpgradePowerButton"]),
        upgrade_button("UpgradePowerButton", 2, "POWER", 350, ["UpgradeFuelButton", "UpgradeEarningButton"],
                       POWER_PRICES),
        node("UpgradeBadge", [rect((-10, -5), (76, 76), (1, 1)), image("#d8452b", raycast=False),
                              {"type": "UygunBT"}],
             [label("UpgradeBadgeLabel", "!", 56)]),
    ])

    market = bottom_panel("MarketPanel", [
        label("CarName", "", 64, GOLD, "center", rect((0, -60), (900, 90), (0.5, 1))),
        node("CarPriceRow", [rect((0, -140), (500, 70), (0.5, 1))], [
            node("CarPriceIcon", [rect((-90, 0), (50, 50)), image(GOLD, raycast=False)]),
            label("CarPrice", "0", 54, WHITE, "center", rect((30, 0), (240, 70))),
        ]),
        variant_row("MarketVariantRow", "MarketVariant", "MarketController.MarketTipButtonClicked", (0, 470)),
        node("MarketCarRow", [rect((0, 320), (1000, 160), (0.5, 0))]),
        button("BuyButton", (130, 120), (420, 150), GREEN, "BUY", "MarketController.BuyButtonClicked", group=True),
        node("AlreadyOwned", [rect((130, 120), (420, 150)), image(GREY)], [label("AlreadyOwnedLabel", "OWNED", 52)],
             active=False),
        node("RewardedBuyBadge", [rect((300, 190), (170, 70)), image("#d8452b", raycast=False)],
             [label("RewardedBuyBadgeLabel", "<icon=ad> WATCH AD", 30)], active=False),
        button("MenuButton", (-300, 120), (300, 150), GREY, "BACK", "MarketController.OpenMenu"),
    ], "MenuButton")
    # The panel's own children sit from its bottom edge.
    for child in market["children"]:
        if child["name"] in ("MarketVariantRow", "BuyButton", "AlreadyOwned", "RewardedBuyBadge", "MenuButton"):
            r = child["components"][0]
            r["anchorMin"] = r["anchorMax"] = [0.5, 0]

    wheels = bottom_panel("WheelPanel", [
        label("WheelName", "", 64, GOLD, "center", rect((0, -60), (900, 90), (0.5, 1))),
        node("WheelPriceRow", [rect((0, -140), (500, 70), (0.5, 1))], [
            node("WheelPriceIcon", [rect((-90, 0), (50, 50)), image(GOLD, raycast=False)]),
            label("WheelPrice", "0", 54, WHITE, "center", rect((30, 0), (240, 70))),
        ]),
        node("WheelRow", [rect((0, 390), (1040, 160), (0.5, 0))]),
        button("BuyWheelButton", (130, 120), (420, 150), GREEN, "BUY", "MarketController.BuyWheelButtonClicked",
               group=True, active=False),
        button("UseWheelButton", (130, 120), (420, 150), BLUE, "USE", "MarketController.UseWheelButtonClicked",
               active=False),
        node("WheelInUse", [rect((130, 120), (420, 150)), image(GREY)], [label("WheelInUseLabel", "IN USE", 52)],
             active=False),
        button("WheelShopCloseButton", (-300, 120), (300, 150), GREY, "BACK", "MarketController.OpenMenu"),
    ], "WheelShopCloseButton")
    for child in wheels["children"]:
        if child["name"] in ("BuyWheelButton", "UseWheelButton", "WheelInUse", "WheelShopCloseButton"):
            r = child["components"][0]
            r["anchorMin"] = r["anchorMax"] = [0.5, 0]

    controller = {
        "type": "MarketController",
        "menuUIS": ["MenuCarRow", "MarketButton", "MenuShowroom", "GarageTitle", "MenuVariantRow"],
        "marketUIS": ["MarketPanel", "MarketShowroom"],
        "carBuyButtonTemplate": "templates/garage/MarketCarButton.json",
        "marketCarRow": "MarketCarRow",
        "tipsButtonsForMarket": ["MarketVariant" + str(i) for i in range(MAX_VARIANTS)],
        "carNameText": "CarName",
        "carPriceText": "CarPrice",
        "buyButton": "BuyButton",
        "alreadyhavebutton": "AlreadyOwned",
        "rwBt": "RewardedBuyBadge",
        "marketcarsworld": "MarketShowroom",
        "carSelectButtonTemplate": "templates/garage/MenuCarButton.json",
        "menuCarRow": "MenuCarRow",
        "tipsButtonForMenu": ["MenuVariant" + str(i) for i in range(MAX_VARIANTS)],
        "menucarsworld": "MenuShowroom",
        "statusPanel": "StatusPanel",
        "sliderPower": "StatusPower",
        "sliderSuspension": "StatusSuspension",
        "sliderHandles": "StatusHandling",
        "textPower": "StatusPower",
        "textSuspension": "StatusSuspension",
        "textHandles": "StatusHandling",
        # The catalogue's stats run from 3 to 8; the sliders leave room above them.
        "minPower": 300, "maxPower": 700,
        "minSuspension": 0, "maxSuspension": 10,
        "minHandles": 0, "maxHandles": 10,
        "moneytext": "CoinBalance",
        "UpgradeWheelButton": "WheelShopButton",
        "wheelpanel": "WheelPanel",
        "wheelbuttonTemplate": "templates/garage/WheelButton.json",
        "sliderWheelButtons": "WheelRow",
        "BuyWheelButton": "BuyWheelButton",
        "UseWheelButton": "UseWheelButton",
        "UsedNowIndicator": "WheelInUse",
        "wheelname": "WheelName",
        "wheelpricetext": "WheelPrice",
        "WheelPOSCamOrbit": "WheelView",
        "camorbit": "ShowroomCamera",
    }
    return node("Garage", [stretch(), controller],
                [showroom, status, menu_title, menu_row, menu_variants, market_button, wheel_button, upgrades,
                 coins, market, wheels])


def list_button(name, kind, size, caption_size):
    # The controller writes the car's or wheel's name into the label. Its name must not be one of
    # the screen's own controls (the wheel shop's WheelName is the viewed wheel's name).
    return node(name, [rect((0, 0), size), image(WHITE), {"type": "Button"}, {"type": kind, "img": name}],
                [highlight(), node(name + "Label", [rect((0, 8), (0, -16), (0, 0), (1, 0.45), (0.5, 0)),
                                                     image("#000000a0", raycast=False)],
                                   [label(name + "ButtonName", "", caption_size)])])


def write(name, obj):
    path = os.path.join(OUT, name)
    with open(path, "w") as f:
        json.dump(obj, f, indent=1)
        f.write("\n")
    print("wrote", os.path.relpath(path, ROOT))


def main():
    os.makedirs(OUT, exist_ok=True)
    write("Garage.json", garage())
    write("MarketCarButton.json", list_button("MarketCar", "CarBuyButton", (260, 140), 34))
    write("MenuCarButton.json", list_button("MenuCar", "CarSelectButton", (260, 140), 34))
    write("WheelButton.json", list_button("Wheel", "WheelSelectButton", (160, 140), 28))


if __name__ == "__main__":
    main()
