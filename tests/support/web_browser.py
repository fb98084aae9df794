"""The listener page and the remote control in headless Chromium, against a station on air.

Usage: web_browser.py PORT PASSWORD LOG_PATH. Prints what it saw; exits 1 at the first check that fails.
Every wait is bounded; every address is 127.0.0.1.
"""
import sys
import time
import urllib.request

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

port, password, log_path = int(sys.argv[1]), sys.argv[2], sys.argv[3]
base = f"http://127.0.0.1:{port}"


def check(condition, what):
    print(("ok: " if condition else "FAILED: ") + what, flush=True)
    if not condition:
        sys.exit(1)


def log_text():
    with open(log_path, encoding="utf-8", errors="replace") as f:
        return f.read()


options = webdriver.ChromeOptions()
options.binary_location = "/usr/bin/chromium"
for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                 "--window-size=420,900", "--autoplay-policy=no-user-gesture-required"):
    options.add_argument(argument)
driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
try:
    driver.set_page_load_timeout(15)
    # The station's own address, as a listener types it.
    driver.get(base + "/")
    now = lambda d: d.find_element(By.ID, "now").text.strip()
    first = WebDriverWait(driver, 15).until(lambda d: now(d) not in ("", "…") and now(d))
    print("on air:", first, flush=True)
    check("Тон" in first, "the page shows the title on air")
    check(driver.find_element(By.ID, "listeners").text.isdigit(), "the page shows the listener count")
    try:
        driver.switch_to.alert
        check(False, "no script from a title runs")
    except NoAlertPresentException:
        check(True, "no script from a title runs")
    source = driver.find_element(By.ID, "player").get_attribute("src")
    check(source == base + "/stream", "the player plays the stream: " + source)
    with urllib.request.urlopen(source, timeout=5) as stream:
        check(stream.headers.get("Content-Type") == "audio/mpeg" and len(stream.read(4096)) == 4096,
              "the player's address gives MP3")
    driver.execute_script("window.notReloaded = true;")
    second = WebDriverWait(driver, 30, poll_frequency=0.2).until(lambda d: now(d) != first and now(d))
    print("then:", second, flush=True)
    check(driver.execute_script("return window.notReloaded === true;"), "the title changed without a reload")
    WebDriverWait(driver, 10).until(lambda d: d.find_elements(By.CSS_SELECTOR, "#recent li"))
    check(len(driver.find_elements(By.CSS_SELECTOR, "#recent li")) >= 1, "the last tracks are listed")

    # The remote control: log in, skip a track, log out.
    driver.get(base + "/control")
    driver.find_element(By.ID, "password").send_keys(password)
    driver.find_element(By.ID, "enter").click()
    WebDriverWait(driver, 10).until(lambda d: d.find_elements(By.ID, "state"))
    check("В эфире" in driver.find_element(By.ID, "state").text, "logged in, the air is shown")
    changes = log_text().count("Смена трека на")
    driver.find_element(By.CSS_SELECTOR, "button[value=next]").click()
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and log_text().count("Смена трека на") == changes:
        time.sleep(0.2)
    check(log_text().count("Смена трека на") > changes, "the skip shows in the station's log")
    check("Веб-управление с адреса 127.0.0.1: следующий трек" in log_text(), "the command is logged with its address")
    WebDriverWait(driver, 10).until(lambda d: d.find_elements(By.ID, "logout"))
    driver.find_element(By.ID, "logout").click()
    WebDriverWait(driver, 10).until(lambda d: d.find_elements(By.ID, "password"))
    check(not driver.find_elements(By.ID, "state"), "logged out: the login form again")
    driver.get(base + "/control")
    check(bool(driver.find_elements(By.ID, "password")), "and it stays logged out")
finally:
    driver.quit()
