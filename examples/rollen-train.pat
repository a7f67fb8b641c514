# Zinnen en hun rollen: agent handeling patient instrument modifier
# Gemaakt door make_rollen.py
het meisje eet de soep / meisje eet soep
de man eet de pasta met de saus / man eet pasta !NILL saus
de man eet het brood met de vork / man eet brood vork
het meisje eet de soep met de vork / meisje eet soep vork
het meisje eet de soep met de lepel / meisje eet soep lepel
de jongen eet de pasta / jongen eet pasta
de steen breekt de vaas / !NILL breekt vaas steen
de hamer breekt de vaas / !NILL breekt vaas hamer
de jongen eet de pasta met de saus / jongen eet pasta !NILL saus
de hond eet / hond eet
het meisje eet de soep met de saus / meisje eet soep !NILL saus
het meisje breekt de vaas / meisje breekt vaas
de vrouw eet de soep met de lepel / vrouw eet soep lepel
de vrouw eet het brood met de saus / vrouw eet brood !NILL saus
de jongen breekt het bord met de bal / jongen breekt bord bal
de jongen eet het vlees met de vork / jongen eet vlees vork
de jongen slaat de kat met de steen / jongen slaat kat steen
het meisje breekt het bord met de hamer / meisje breekt bord hamer
de kat eet / kat eet
de man breekt de vaas / man breekt vaas
de vrouw slaat de hond met de hamer / vrouw slaat hond hamer
de jongen breekt de vaas met de bal / jongen breekt vaas bal
de jongen eet het brood met de lepel / jongen eet brood lepel
de bal breekt de vaas / !NILL breekt vaas bal
het meisje slaat de kat met de steen / meisje slaat kat steen
de vrouw breekt de vaas met de steen / vrouw breekt vaas steen
het meisje ziet de hond / meisje ziet hond
het meisje ziet de jongen / meisje ziet jongen
het meisje eet het brood met de kaas / meisje eet brood !NILL kaas
het raam breekt / !NILL breekt raam
de man eet het brood met de saus / man eet brood !NILL saus
de jongen slaat de kat met de hamer / jongen slaat kat hamer
de vrouw eet de pasta met de vork / vrouw eet pasta vork
de vrouw breekt het bord met de hamer / vrouw breekt bord hamer
de vrouw breekt de vaas met de bal / vrouw breekt vaas bal
de man eet de pasta met de lepel / man eet pasta lepel
het meisje breekt het raam / meisje breekt raam
het meisje breekt het raam met de steen / meisje breekt raam steen
het meisje eet het vlees met de lepel / meisje eet vlees lepel
de kat eet het vlees / kat eet vlees
de kat eet het brood / kat eet brood
de man eet het vlees met de saus / man eet vlees !NILL saus
het meisje eet de soep met de kaas / meisje eet soep !NILL kaas
het meisje eet het vlees met de saus / meisje eet vlees !NILL saus
de man slaat de hond met de steen / man slaat hond steen
de bal breekt het raam / !NILL breekt raam bal
het meisje ziet de man / meisje ziet man
het meisje slaat de kat met de hamer / meisje slaat kat hamer
de hond eet de pasta / hond eet pasta
de jongen eet de soep met de saus / jongen eet soep !NILL saus
de jongen eet de soep met de lepel / jongen eet soep lepel
de jongen ziet de vrouw / jongen ziet vrouw
de jongen slaat de hond met de hamer / jongen slaat hond hamer
de vrouw slaat de kat met de bal / vrouw slaat kat bal
het meisje eet het brood met de vork / meisje eet brood vork
de vrouw eet de pasta met de lepel / vrouw eet pasta lepel
de vrouw slaat de kat met de steen / vrouw slaat kat steen
de man breekt het raam met de bal / man breekt raam bal
de vrouw ziet de hond / vrouw ziet hond
het meisje slaat de hond met de bal / meisje slaat hond bal
het meisje breekt de vaas met de bal / meisje breekt vaas bal
de jongen slaat de hond met de bal / jongen slaat hond bal
de vrouw breekt het bord met de bal / vrouw breekt bord bal
het meisje eet de pasta met de kaas / meisje eet pasta !NILL kaas
het meisje breekt het bord / meisje breekt bord
de jongen ziet het meisje / jongen ziet meisje
het meisje breekt de vaas met de steen / meisje breekt vaas steen
de man ziet de vrouw / man ziet vrouw
de vrouw breekt het raam met de bal / vrouw breekt raam bal
de man eet de soep / man eet soep
het meisje eet het vlees / meisje eet vlees
de vrouw ziet de man / vrouw ziet man
de vrouw slaat de hond met de steen / vrouw slaat hond steen
de jongen eet het vlees / jongen eet vlees
de vrouw eet de pasta met de saus / vrouw eet pasta !NILL saus
de vrouw eet het brood / vrouw eet brood
de man slaat de kat met de hamer / man slaat kat hamer
de steen breekt het bord / !NILL breekt bord steen
de jongen eet het vlees met de kaas / jongen eet vlees !NILL kaas
het meisje eet het vlees met de vork / meisje eet vlees vork
het meisje eet het brood met de lepel / meisje eet brood lepel
de vrouw breekt het raam / vrouw breekt raam
de vrouw ziet het meisje / vrouw ziet meisje
de jongen eet het brood met de kaas / jongen eet brood !NILL kaas
het meisje slaat de kat met de bal / meisje slaat kat bal
de man breekt de vaas met de bal / man breekt vaas bal
de vrouw eet de soep met de saus / vrouw eet soep !NILL saus
de man eet de soep met de saus / man eet soep !NILL saus
de man slaat de hond met de hamer / man slaat hond hamer
de jongen eet het brood met de vork / jongen eet brood vork
de jongen ziet de man / jongen ziet man
de hond eet het vlees / hond eet vlees
de vrouw eet het vlees met de saus / vrouw eet vlees !NILL saus
de man ziet de kat / man ziet kat
het bord breekt / !NILL breekt bord
het meisje breekt het raam met de bal / meisje breekt raam bal
de vrouw eet de pasta / vrouw eet pasta
de kat eet de soep / kat eet soep
de vrouw slaat de hond met de bal / vrouw slaat hond bal
de vrouw eet de soep / vrouw eet soep
de vrouw eet het vlees / vrouw eet vlees
de jongen breekt het bord met de hamer / jongen breekt bord hamer
de man slaat de kat met de steen / man slaat kat steen
de vrouw eet het brood met de vork / vrouw eet brood vork
de man eet het vlees met de lepel / man eet vlees lepel
de jongen breekt het raam met de bal / jongen breekt raam bal
de man breekt het raam met de steen / man breekt raam steen
de man ziet de jongen / man ziet jongen
de man eet de pasta met de vork / man eet pasta vork
de man eet de pasta met de kaas / man eet pasta !NILL kaas
de jongen eet de pasta met de lepel / jongen eet pasta lepel
het meisje ziet de kat / meisje ziet kat
de vrouw eet het vlees met de kaas / vrouw eet vlees !NILL kaas
de jongen ziet de kat / jongen ziet kat
de man breekt het bord met de bal / man breekt bord bal
de hamer breekt het raam / !NILL breekt raam hamer
het meisje breekt het bord met de bal / meisje breekt bord bal
de vrouw eet de pasta met de kaas / vrouw eet pasta !NILL kaas
de hond eet de soep / hond eet soep
de jongen breekt het raam met de steen / jongen breekt raam steen
de man eet de soep met de lepel / man eet soep lepel
de jongen eet het vlees met de saus / jongen eet vlees !NILL saus
de kat eet de pasta / kat eet pasta
de man eet het brood / man eet brood
de man eet de pasta / man eet pasta
de man eet de soep met de kaas / man eet soep !NILL kaas
het meisje breekt het raam met de hamer / meisje breekt raam hamer
de man eet het vlees / man eet vlees
het meisje eet het brood / meisje eet brood
het meisje slaat de hond met de hamer / meisje slaat hond hamer
de bal breekt het bord / !NILL breekt bord bal
de jongen eet de soep met de vork / jongen eet soep vork
de man breekt het bord met de hamer / man breekt bord hamer
de jongen breekt de vaas met de hamer / jongen breekt vaas hamer
het meisje breekt het bord met de steen / meisje breekt bord steen
de jongen breekt het bord / jongen breekt bord
de jongen breekt het raam / jongen breekt raam
de vrouw breekt het bord / vrouw breekt bord
de jongen eet de soep / jongen eet soep
het meisje eet het vlees met de kaas / meisje eet vlees !NILL kaas
de man breekt de vaas met de steen / man breekt vaas steen
de vrouw breekt het raam met de hamer / vrouw breekt raam hamer
de man slaat de hond met de bal / man slaat hond bal
de vrouw eet het brood met de lepel / vrouw eet brood lepel
de vrouw eet het vlees met de vork / vrouw eet vlees vork
de man breekt het raam met de hamer / man breekt raam hamer
de vrouw eet het brood met de kaas / vrouw eet brood !NILL kaas
de vrouw breekt het bord met de steen / vrouw breekt bord steen
de vrouw breekt de vaas / vrouw breekt vaas
het meisje eet het brood met de saus / meisje eet brood !NILL saus
de jongen breekt de vaas met de steen / jongen breekt vaas steen
de vrouw ziet de kat / vrouw ziet kat
de vrouw eet de soep met de vork / vrouw eet soep vork
de man slaat de kat met de bal / man slaat kat bal
het meisje slaat de hond met de steen / meisje slaat hond steen
de jongen breekt het bord met de steen / jongen breekt bord steen
