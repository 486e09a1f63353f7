-- Token refresh as the JS SDK sends it. Needs VELQUOR_REFRESH_TOKEN.
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
wrk.body = "grant_type=refresh_token&refresh_token=" .. os.getenv("VELQUOR_REFRESH_TOKEN")
