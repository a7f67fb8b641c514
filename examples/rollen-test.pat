# Zinnen en hun rollen: agent handeling patient instrument modifier
# Gemaakt door make_rollen.py
de man eet het vlees met de kaas / man eet vlees !NILL kaas
de man eet het brood met de lepel / man eet brood lepel
de hamer breekt het bord / !NILL breekt bord hamer
de jongen slaat de hond met de steen / jongen slaat hond steen
de jongen eet de pasta met de kaas / jongen eet pasta !NILL kaas
de jongen eet het brood met de saus / jongen eet brood !NILL saus
de jongen eet de soep met de kaas / jongen eet soep !NILL kaas
de man ziet de hond / man ziet hond
de vrouw eet het vlees met de lepel / vrouw eet vlees lepel
de vrouw eet de soep met de kaas / vrouw eet soep !NILL kaas
de man breekt het raam / man breekt raam
de man eet het brood met de kaas / man eet brood !NILL kaas
de man breekt het bord / man breekt bord
het meisje eet de pasta met de vork / meisje eet pasta vork
de man eet de soep met de vork / man eet soep vork
het meisje eet de pasta met de saus / meisje eet pasta !NILL saus
de jongen eet het vlees met de lepel / jongen eet vlees lepel
de vaas breekt / !NILL breekt vaas
het meisje eet de pasta / meisje eet pasta
de man ziet het meisje / man ziet meisje
de jongen ziet de hond / jongen ziet hond
de vrouw ziet de jongen / vrouw ziet jongen
de hond eet het brood / hond eet brood
de man eet het vlees met de vork / man eet vlees vork
de vrouw breekt het raam met de steen / vrouw breekt raam steen
de jongen breekt de vaas / jongen breekt vaas
het meisje ziet de vrouw / meisje ziet vrouw
de man breekt het bord met de steen / man breekt bord steen
de jongen breekt het raam met de hamer / jongen breekt raam hamer
de jongen eet het brood / jongen eet brood
de jongen slaat de kat met de bal / jongen slaat kat bal
de vrouw breekt de vaas met de hamer / vrouw breekt vaas hamer
de steen breekt het raam / !NILL breekt raam steen
het meisje breekt de vaas met de hamer / meisje breekt vaas hamer
de vrouw slaat de kat met de hamer / vrouw slaat kat hamer
de jongen eet de pasta met de vork / jongen eet pasta vork
de man breekt de vaas met de hamer / man breekt vaas hamer
het meisje eet de pasta met de lepel / meisje eet pasta lepel
