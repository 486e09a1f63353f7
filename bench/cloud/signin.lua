-- Sign-in with e-mail and password. Needs VELQUOR_EMAIL and VELQUOR_PASSWORD.
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.body = '{"email":"' .. os.getenv("VELQUOR_EMAIL") .. '","password":"' .. os.getenv("VELQUOR_PASSWORD") ..
           '","returnSecureToken":true}'
