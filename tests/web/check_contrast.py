"""Contrast, from the browser's computed styles, in the light and the dark
mode (WCAG 2.1 AA): every text at least 4.5:1 against its background; the
chosen row against the panel, the chosen box against the map's background
and every focus ring (a box's focused edge too) against what is beside
it, at least 3:1; and a
hovered row unlike the chosen one."""

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

from page import section_of
from tally import equal, expect

# The colours of an element as the browser computes them, and their
# contrast ratios; a background is the element's own laid over those of
# the elements around it.
COLOURS = r"""
    const parse = (text) => {
        const [r, g, b, a = 1] = text.match(/[\d.]+/g).map(Number);
        return [r, g, b, a];
    };
    const over = (top, bottom) =>
        top[3] >= 1 ? top : [0, 1, 2].map((i) => top[i] * top[3] + bottom[i] * (1 - top[3])).concat(1);
    const luminance = ([r, g, b]) => {
        const linear = (v) => (v /= 255) <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
        return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
    };
    const ratio = (a, b) => {
        const [high, low] = [luminance(a), luminance(b)].sort((x, y) => y - x);
        return (high + 0.05) / (low + 0.05);
    };
    const background = (node) => {
        const chain = [];
        for (let e = node; e; e = e.parentElement) { chain.unshift(e); }
        return chain.reduce((colour, e) => over(parse(getComputedStyle(e).backgroundColor), colour),
                            [255, 255, 255, 1]);
    };
    const shown = (node) => node.getClientRects().length > 0 && getComputedStyle(node).visibility === "visible";
    const low = [];
    let least = Infinity;
    const expect = (value, limit, what) => {
        least = Math.min(least, value);
        if (value < limit) { low.push(`${what}: ${value.toFixed(2)}`); }
    };
"""

TEXT = COLOURS + r"""
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const parent = node.parentElement;
        if (node.data.trim() === "" || parent.closest("svg") || !shown(parent)) { continue; }
        const back = background(parent);
        expect(ratio(over(parse(getComputedStyle(parent).color), back), back), 4.5, `"${node.data.slice(0, 40)}"`);
    }
    for (const input of document.querySelectorAll("input[type=file]")) {
        if (!shown(input)) { continue; }
        const back = background(input);
        const which = input.id || input.dataset.piece;
        expect(ratio(parse(getComputedStyle(input).color), back), 4.5, `the text of ${which}'s chooser`);
        const button = getComputedStyle(input, "::file-selector-button");
        const face = over(parse(button.backgroundColor), back);
        expect(ratio(parse(button.color), face), 4.5, `the button of ${which}'s chooser`);
    }
    return [low, least];"""

STATES = COLOURS + r"""
    const section = arguments[0];
    const row = section.querySelector("tbody tr.selected");
    expect(ratio(background(row), background(row.parentElement)), 3, "the chosen row against the panel");
    const box = section.querySelector("svg.map rect.selected");
    expect(ratio(parse(getComputedStyle(box).stroke), background(box.closest("svg"))), 3, "the chosen box's edge");
    // A focus ring lies outside its element, on its parent's background.
    const focusable = [...document.querySelectorAll("header input, header button"),
                       ...section.querySelectorAll("a[href], input, tr[tabindex], button, pre[tabindex], summary")]
        .filter(shown);
    // A box of the map shows its focus by its edge.
    for (const node of section.querySelectorAll("svg.map rect[tabindex]")) {
        node.focus({focusVisible: true});
        const style = getComputedStyle(node);
        if (!node.matches(":focus-visible") || parseFloat(style.strokeWidth) < 2) {
            low.push(`no focus edge on box ${node.dataset.piece}`);
            continue;
        }
        expect(ratio(parse(style.stroke), background(node.closest("svg"))), 3, `the focus edge of box ${node.dataset.piece}`);
    }
    for (const node of focusable) {
        node.focus({focusVisible: true});
        const style = getComputedStyle(node);
        if (!node.matches(":focus-visible") || style.outlineStyle === "none" || parseFloat(style.outlineWidth) < 2) {
            low.push(`no focus ring on ${node.outerHTML.slice(0, 60)}`);
            continue;
        }
        expect(ratio(parse(style.outlineColor), background(node.parentElement)), 3,
               `the focus ring of ${node.outerHTML.slice(0, 60)}`);
    }
    document.activeElement.blur();
    return [low, least];"""


def check_contrast(driver):
    # The page's newer parts shown too: a whole container's marks, a failing
    # one's, and the decoded offset tables.
    section_of(driver, "past.bin").find_element(By.CSS_SELECTOR, "button.whole").click()
    driver.execute_script("document.querySelectorAll('details.offsets').forEach((d) => { d.open = true; })")
    section = section_of(driver, "tail.bin")
    section.find_element(By.CSS_SELECTOR, 'tbody tr[data-piece="4"] td').click()
    hovered = section.find_element(By.CSS_SELECTOR, 'tbody tr[data-piece="6"]')
    for mode in ("light", "dark"):
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                               {"features": [{"name": "prefers-color-scheme", "value": mode}]})
        ActionChains(driver).move_to_element(hovered).perform()
        backgrounds = [driver.execute_script("return getComputedStyle(arguments[0]).backgroundColor",
                                             section.find_element(By.CSS_SELECTOR, f'tbody tr[data-piece="{k}"]'))
                       for k in (4, 6, 8)]
        expect(len(set(backgrounds)) == 3, f"{mode}: the chosen, the hovered and a plain row differ: {backgrounds}")
        low, text = driver.execute_script(TEXT)
        equal(low, [], f"{mode}: text against its background, at least 4.5:1")
        low, states = driver.execute_script(STATES, section)
        equal(low, [], f"{mode}: the chosen row and box and the focus rings, at least 3:1")
        print(f"web: contrast, {mode}: text at least {text:.2f}:1, chosen and focused at least {states:.2f}:1")
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
