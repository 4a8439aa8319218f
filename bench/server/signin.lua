-- POST a sign-in for the account the load script created.
wrk.method = "POST"
wrk.path = "/v1/accounts/signin"
wrk.headers["Content-Type"] = "application/json"
wrk.body = string.format('{"email":"%s","password":"%s"}', os.getenv("BENCH_EMAIL"), os.getenv("BENCH_PASSWORD"))
