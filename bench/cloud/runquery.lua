-- The leaderboard's top 100, as the game asks for it.
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.body = '{"structuredQuery":{"from":[{"collectionId":"leaderboard"}],' ..
           '"orderBy":[{"field":{"fieldPath":"score"},"direction":"DESCENDING"}],"limit":100}}'
